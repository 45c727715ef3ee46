// The end of what a child process wrote to one of its streams, for showing
// to a user after a failure. A fixed-size ring keeps the last bytes, so memory
// stays flat however much the child writes; what is shown is whole lines,
// with every byte that could act on a terminal made visible instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace onramp {

class StreamTail {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{4} * 1024;
  // Of a longer line, only its last bytes are shown.
  static constexpr std::size_t kMostLineBytes = 400;

  explicit StreamTail(std::size_t capacity = kDefaultCapacity);

  // Keeps the last `capacity` bytes of everything appended so far.
  void append(std::string_view bytes);

  struct Lines {
    std::vector<std::string> lines;  // printable, without line feeds
    bool earlier_left_out = false;   // more was written than these lines show
  };

  // The last `most` lines, as printable text (see printable_line). The first
  // line kept is dropped when the ring has lost its start (unless it is the
  // only one), a line longer than kMostLineBytes shows only its end, and
  // blank lines at the end are not shown. Empty when nothing but blank lines
  // was written.
  [[nodiscard]] Lines last_lines(std::size_t most) const;

 private:
  std::size_t capacity_;
  std::string ring_;         // `capacity_` bytes once full; the oldest byte is at `next_`
  std::size_t next_ = 0;     // where the next byte goes once full
  std::size_t written_ = 0;  // bytes appended in all
};

// `raw` as one line that is safe to show on a terminal: ill-formed UTF-8
// becomes U+FFFD, terminal styling (escape-[ sequences) is dropped, and any
// other control character, except a tab, is written as \xNN (\u00NN for the
// C1 controls). A carriage return at the end (of a CRLF line) is dropped.
[[nodiscard]] std::string printable_line(std::string_view raw);

}  // namespace onramp
