// Text another program wrote, as a failure message shows it: its last lines,
// each of bounded length, and nothing in them that can act on a terminal.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/printable.hpp"

namespace onramp {
namespace {

TEST(PrintableLines, KeepsTheLastLines) {
  struct Case {
    std::string_view desc;
    std::string_view text;
    std::size_t most_lines;
    std::vector<std::string> lines;
    // True when something was dropped from the front, be it whole lines or the start of a long
    // one. Blank lines dropped at the end do not count.
    bool left_out;
  };
  const Case cases[] = {
      {"nothing", "", 5, {}, false},
      {"only blank lines", "\n\n  \n", 5, {}, false},
      {"all of it fits", "one\ntwo\n", 5, {"one", "two"}, false},
      {"blanks at the end are dropped", "one\ntwo \t\r\n\n", 5, {"one", "two"}, false},
      {"a blank line inside stays", "one\n\ntwo\n", 5, {"one", "", "two"}, false},
      {"more lines than may be shown", "1\n2\n3\n4\n", 2, {"3", "4"}, true},
      {"each line made printable", "\x1b[1merror\x1b[0m\r\nbell\x07\n", 5, {"error", "bell\\x07"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const PrintableLines got = printable_lines(c.text, c.most_lines);
    EXPECT_EQ(got.lines, c.lines);
    EXPECT_EQ(got.left_out, c.left_out);
  }
}

TEST(PrintableLines, AVeryLongLineShowsItsEndFromAWholeCharacter) {
  // 'x', then 200 three-byte characters: the last 400 bytes start with the
  // last byte of one, so the line shown starts one byte later.
  std::string line = "x";
  for (int i = 0; i < 200; ++i) {
    line += "\xE2\x9C\x93";
  }
  // The offset 202 below holds only for this limit. The line has 1 + 200 * 3 = 601 bytes, so its
  // last 400 start at offset 201. Characters start at 1, 4, ..., 199, 202, so 201 is inside one
  // and 399 bytes are shown.
  static_assert(kMostLineBytes == 400);
  const PrintableLines got = printable_lines(line + "\n", 5);
  ASSERT_EQ(got.lines.size(), 1U);
  // Cutting the start of a single line sets the flag too, though no whole line was dropped.
  EXPECT_TRUE(got.left_out);
  EXPECT_EQ(got.lines[0], line.substr(202));
}

TEST(PrintableLine, NothingReachesTheTerminalRaw) {
  struct Case {
    std::string_view desc;
    std::string_view raw;
    std::string_view shown;
  };
  // Some literals are split because a hex escape takes in all hex digits that follow: "\x7fc"
  // would be one escape. The case with a NUL passes its length, 7, since a view made from a plain
  // literal ends at the first NUL. The cut-off sequence E2 9C gives one replacement character, not
  // one for each byte.
  const Case cases[] = {
      {"plain text and tabs", "error:\tbad value", "error:\tbad value"},
      {"a carriage return ends a CRLF line", "warning\r", "warning"},
      {"a carriage return inside", "50%\rdone", "50%\\x0ddone"},
      {"colours are dropped", "\x1b[1;31merror\x1b[0m: x", "error: x"},
      {"other escapes are shown", "\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"an unfinished escape sequence", "\x1b[31", "\\x1b[31"},
      {"backspace, DEL and NUL",
       std::string_view("a\bb\x7f"
                        "c\0d",
                        7),
       R"(a\x08b\x7fc\x00d)"},
      {"C1 controls",
       "x\xC2\x9B"
       "1m",
       "x\\u009b1m"},
      {"characters beyond them stay", "caf\xC3\xA9 \xC2\xA0 \xE2\x9C\x93", "caf\xC3\xA9 \xC2\xA0 \xE2\x9C\x93"},
      {"ill-formed UTF-8 is replaced", "bad \xFF byte \xE2\x9C", "bad \xEF\xBF\xBD byte \xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    EXPECT_EQ(printable_line(c.raw), c.shown);
  }
}

}  // namespace
}  // namespace onramp
