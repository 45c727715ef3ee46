// Line and column of a byte in a text that is read in chunks and not kept:
// the lines are counted as each chunk passes, so a position in the chunk at
// hand can be named without any earlier chunk.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace onramp {

// The number of '\n' bytes in `text`; 0 for an empty text.
[[nodiscard]] std::size_t count_newlines(std::string_view text);

class Position {
 public:
  // Line and column (both 1-based, the column in bytes) of the byte at
  // `offset` into `chunk`, the chunk being read now, which advance() has not
  // been given yet; an offset of chunk.size() names the place one past its
  // end. An offset of -1 names the last byte of the chunk before, unless that
  // byte is a newline (the column is then 0).
  [[nodiscard]] std::pair<std::size_t, std::size_t> at(std::string_view chunk, std::ptrdiff_t offset) const;

  // Moves past `chunk`, which may be empty.
  void advance(std::string_view chunk);

 private:
  std::size_t line_ = 1;
  std::size_t line_bytes_ = 0;  // bytes of the current line before the chunk being read
};

}  // namespace onramp
