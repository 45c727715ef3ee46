/*
 * Reads a byte string one UTF-8 sequence at a time. sequence_at judges the bytes at one index and
 * returns a length: positive for a well-formed sequence, negative for a broken one, not 0, so the
 * loops of both public functions move on at each step. is_valid_utf8 stops at the first negative
 * length; repair_utf8 puts U+FFFD there and goes on behind it.
 */
#include "support/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace onramp {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence starting at `i`, or, when it is
// ill-formed, the negated length of its maximal subpart (at least 1).
std::ptrdiff_t sequence_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  std::uint8_t low = 0x80;  // allowed range of the second byte
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 with a second byte below A0 would be an overlong form, and ED with one above 9F a
    // surrogate: E0 80 80 fails at k = 1 and gives -1.
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 below 90 would be overlong, F4 above 8F would pass U+10FFFF.
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return -1;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) {
      return -static_cast<std::ptrdiff_t>(k);
    }
    const std::uint8_t next = byte(i + k);
    if (next < low || next > high) {
      return -static_cast<std::ptrdiff_t>(k);
    }
    // Just the second byte has a narrowed range.
    low = 0x80;
    high = 0xBF;
  }
  return static_cast<std::ptrdiff_t>(length);
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::ptrdiff_t length = sequence_at(bytes, i);
    if (length < 0) {
      return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  std::string repaired;
  // A first guess: one bad byte grows to three.
  repaired.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::ptrdiff_t length = sequence_at(bytes, i);
    if (length > 0) {
      repaired.append(bytes.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      repaired.append(kReplacement);
      i += static_cast<std::size_t>(-length);
    }
  }
  return repaired;
}

}  // namespace onramp
