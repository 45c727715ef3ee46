// The end of what a child process wrote to one of its streams, for showing
// to a user after a failure. A fixed-size ring keeps the last bytes, so memory
// stays flat however much the child writes; what is shown is whole lines,
// made safe for a terminal by printable.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/printable.hpp"

namespace onramp {

class StreamTail {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{4} * 1024;

  explicit StreamTail(std::size_t capacity = kDefaultCapacity);

  // Keeps the last `capacity` bytes of everything appended so far.
  void append(std::string_view bytes);

  // The last `most` lines of what the ring keeps, as printable_lines gives
  // them. When the ring has lost its start, the first line kept is dropped
  // (unless it is the only one with anything to show), and left_out
  // is set if any line is left.
  [[nodiscard]] PrintableLines last_lines(std::size_t most) const;

 private:
  std::size_t capacity_;
  std::string ring_;         // `capacity_` bytes once full; the oldest byte is at `next_`
  std::size_t next_ = 0;     // where the next byte goes once full
  std::size_t written_ = 0;  // bytes appended in all
};

}  // namespace onramp
