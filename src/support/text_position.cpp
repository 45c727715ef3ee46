#include "support/text_position.hpp"

#include <algorithm>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace onramp {

// Every byte of ruff's output passes through here once. On x86-64 sixteen
// bytes are compared at a time, four vectors a round, into one 8-bit counter
// per lane, and the lanes are summed before a counter can overflow; GCC's
// vectorised std::count widens each byte to a 64-bit counter instead, which
// makes whole runs measurably slower (BENCHMARKS.md). The bytes left over
// after the last whole round go to std::count.
std::size_t count_newlines(std::string_view text) {
  const char* next = text.data();
  std::size_t left = text.size();
  std::size_t count = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  constexpr std::size_t kLane = 16;
  constexpr std::size_t kRound = 4 * kLane;
  constexpr std::size_t kMaxRounds = 63;  // an 8-bit counter gains at most 4 per round
  const __m128i newline = _mm_set1_epi8('\n');
  // A match is 0xFF, that is -1: subtracting it adds one.
  const auto add_matches = [&](__m128i counters, std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + at));
    return _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, newline));
  };
  while (left >= kRound) {
    const std::size_t rounds = std::min(left / kRound, kMaxRounds);
    __m128i counters = _mm_setzero_si128();
    for (std::size_t i = 0; i < rounds; ++i) {
      counters = add_matches(counters, 0);
      counters = add_matches(counters, kLane);
      counters = add_matches(counters, 2 * kLane);
      counters = add_matches(counters, 3 * kLane);
      next += kRound;
    }
    left -= rounds * kRound;
    // Sums the eight counters of each half into its low 16 bits.
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  return count + static_cast<std::size_t>(std::count(next, next + left, '\n'));
}

std::pair<std::size_t, std::size_t> Position::at(std::string_view chunk, std::ptrdiff_t offset) const {
  if (offset < 0) {
    return {line_, line_bytes_};
  }
  const std::string_view before = chunk.substr(0, static_cast<std::size_t>(offset));
  const std::size_t newlines = count_newlines(before);
  if (newlines == 0) {
    return {line_, line_bytes_ + before.size() + 1};
  }
  return {line_ + newlines, before.size() - before.rfind('\n')};
}

void Position::advance(std::string_view chunk) {
  const std::size_t newlines = count_newlines(chunk);
  if (newlines == 0) {
    line_bytes_ += chunk.size();
  } else {
    line_ += newlines;
    line_bytes_ = chunk.size() - chunk.rfind('\n') - 1;
  }
}

}  // namespace onramp
