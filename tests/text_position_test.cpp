#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "support/text_position.hpp"

namespace onramp {
namespace {

// About four rounds of the 64-byte vector loop and a tail: newlines alone,
// in runs, at both ends and far apart, around lines of other bytes (0xFF and
// 0x8A among them, which a signed compare could take for something else).
std::string sample_text() {
  std::string text;
  for (std::size_t i = 0; i < 260; ++i) {
    const bool newline = i % 7 == 0 || i % 11 == 3 || (i >= 150 && i < 170) || i == 259;
    text.push_back(newline ? '\n' : (i % 5 == 0 ? '\xFF' : (i % 5 == 1 ? '\x8A' : 'a')));
  }
  return text;
}

// The line and column of the byte at `at`, counted on the whole text.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t at) {
  const std::string_view before = text.substr(0, at);
  const auto line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return {line, at - line_start + 1};
}

TEST(CountNewlines, AgreesWithStdCountOnEverySlice) {
  const std::string text = sample_text();
  for (std::size_t start = 0; start <= text.size(); ++start) {
    for (std::size_t end = start; end <= text.size(); ++end) {
      const std::string_view slice = std::string_view(text).substr(start, end - start);
      ASSERT_EQ(count_newlines(slice), static_cast<std::size_t>(std::count(slice.begin(), slice.end(), '\n')))
          << "bytes " << start << " to " << end;
    }
  }
}

// Newlines only, 63 and 64 whole rounds of 64 bytes and more: every 8-bit
// lane counter would overflow if the lanes were summed too late.
TEST(CountNewlines, CountsLongRunsOfNewlines) {
  for (const std::size_t size : {std::size_t{4032}, std::size_t{4096}, std::size_t{12305}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(count_newlines(std::string(size, '\n')), size);
  }
}

TEST(Position, NamesEveryByteOfEveryChunkAsTheWholeTextWould) {
  const std::string text = sample_text();
  for (std::size_t piece = 1; piece <= text.size(); ++piece) {
    Position position;
    for (std::size_t start = 0; start < text.size(); start += piece) {
      const std::string_view chunk = std::string_view(text).substr(start, piece);
      SCOPED_TRACE("pieces of " + std::to_string(piece) + ", chunk at " + std::to_string(start));
      for (std::size_t offset = 0; offset <= chunk.size(); ++offset) {
        ASSERT_EQ(position.at(chunk, static_cast<std::ptrdiff_t>(offset)), line_and_column(text, start + offset))
            << "offset " << offset;
      }
      if (start > 0 && text[start - 1] != '\n') {
        ASSERT_EQ(position.at(chunk, -1), line_and_column(text, start - 1)) << "offset -1";
      }
      position.advance(chunk);
    }
  }
}

}  // namespace
}  // namespace onramp
