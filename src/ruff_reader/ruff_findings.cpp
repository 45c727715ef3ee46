#include "ruff_findings.hpp"

#include <cstring>

#include "../ruff_code.hpp"

namespace onramp {

std::vector<Linter> LinterSet::in_catalogue_order() const {
  std::vector<Linter> ordered;
  ordered.reserve(size());
  for (const Linter linter : LinterIter()) {
    if (contains(linter)) {
      ordered.push_back(linter);
    }
  }
  return ordered;
}

namespace {

// The last 1 to 8 bytes of a code as one word, read without a byte loop and
// without a partial copy into a word in memory (which the CPU cannot forward
// to the load that follows). Together with the length the bytes are kept
// apart: 4 to 8 bytes are two overlapping 4-byte reads, 1 to 3 bytes the
// first, middle and last byte.
std::uint64_t tail_word(const char* bytes, std::size_t size) {
  if (size >= 4) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, bytes, sizeof low);
    std::memcpy(&high, bytes + size - sizeof high, sizeof high);
    return low | (std::uint64_t{high} << 32);
  }
  const auto byte = [&](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(bytes[at])}; };
  return byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16);
}

// Whether two codes of `size` bytes each are the same. Codes of up to eight
// bytes, nearly all of them, are compared as one word each, without a call.
bool same_bytes(const char* left, const char* right, std::size_t size) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  if (size == 0) {
    return true;
  }
  if (size <= kWord) {
    return tail_word(left, size) == tail_word(right, size);
  }
  return std::memcmp(left, right, size) == 0;
}

}  // namespace

std::uint64_t CodeTally::hash_of(std::string_view code) {
  // Each word is folded in with a multiply; the length goes in first.
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  std::uint64_t hash = code.size() * kMultiplier;
  const char* next = code.data();
  std::size_t left = code.size();
  while (left > kWord) {
    std::uint64_t word = 0;
    std::memcpy(&word, next, kWord);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
    next += kWord;
    left -= kWord;
  }
  if (left > 0) {
    hash = (hash ^ tail_word(next, left)) * kMultiplier;
    hash ^= hash >> 32;
  }
  return hash;
}

void CodeTally::grow() {
  constexpr std::size_t kInitialSlots = 256;
  std::vector<Slot> grown(slots_.empty() ? kInitialSlots : slots_.size() * 2);
  const std::size_t mask = grown.size() - 1;
  for (const Slot& slot : slots_) {
    if (slot.entry != kEmpty) {
      std::size_t at = static_cast<std::size_t>(slot.hash) & mask;
      while (grown[at].entry != kEmpty) {
        at = (at + 1) & mask;
      }
      grown[at] = slot;
    }
  }
  slots_ = std::move(grown);
}

void CodeTally::add(const RuffSparseJson& record) {
  if ((entries_.size() + 1) * 2 > slots_.size()) {
    grow();
  }
  const std::uint64_t hash = hash_of(record.code);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (slots_[at].entry != kEmpty) {
    if (slots_[at].hash == hash) {
      Entry& entry = entries_[slots_[at].entry];
      if (entry.code.size() == record.code.size() &&
          same_bytes(entry.code.data(), record.code.data(), record.code.size())) {
        ++entry.count;
        return;
      }
    }
    at = (at + 1) & mask;
  }
  slots_[at] = Slot{hash, entries_.size()};
  entries_.push_back(Entry{record.code, 1});
}

Expected<RuffFindings, UnknownCode> CodeTally::finish() const {
  RuffFindings findings;
  for (const Entry& entry : entries_) {
    if (entry.code == "invalid-syntax") {
      findings.syntax_error_count += entry.count;
      continue;
    }
    findings.problem_count += entry.count;
    const auto code = RuffCode::from_str(entry.code);
    if (!code) {
      return Unexpected{UnknownCode{entry.code}};
    }
    findings.failing_linters.insert(code->linter());
  }
  return findings;
}

}  // namespace onramp
