// The end of ruff's standard error as a failure message shows it: a ring that
// keeps the last bytes however the writes are cut, and drops a line whose
// start it lost.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/stream_tail.hpp"

namespace onramp {
namespace {

TEST(StreamTail, KeepsTheLastLinesHoweverTheWritesAreCut) {
  struct Case {
    std::string_view desc;
    std::vector<std::string> writes;
    std::size_t capacity;
    std::size_t most_lines;
    std::vector<std::string> lines;
    bool left_out;
  };
  const Case cases[] = {
      {"nothing written", {}, 16, 5, {}, false},
      {"no final line feed, trailing blanks dropped", {"one\n", "two", "\n\n"}, 16, 5, {"one", "two"}, false},
      {"the ring wraps: the cut line goes", {"first line\n", "second\n", "third\n"}, 16, 5, {"second", "third"}, true},
      {"one write larger than the ring", {"aaaa\nbbbbbbbbbbbbbbbbbbbb\ncc\ndd\n"}, 8, 5, {"cc", "dd"}, true},
      {"byte by byte", {"o", "n", "e", "\n", "t", "w", "o", "\n", "x", "\n"}, 7, 5, {"two", "x"}, true},
      {"one line longer than the ring shows its end", {"abcdefghijklmnop\n"}, 8, 5, {"jklmnop"}, true},
      {"the cut line is the only one, blank lines after it", {"abcdefghijklmnop\n \n"}, 8, 5, {"lmnop"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    StreamTail tail(c.capacity);
    for (const std::string& write : c.writes) {
      tail.append(write);
    }
    const PrintableLines got = tail.last_lines(c.most_lines);
    EXPECT_EQ(got.lines, c.lines);
    EXPECT_EQ(got.left_out, c.left_out);
  }
}

}  // namespace
}  // namespace onramp
