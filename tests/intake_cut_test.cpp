// Bad literals and bad \u escapes, read whole and cut at every kind of place:
// the parser takes a shortcut through these when the chunk at hand is long
// enough, and the error must name the same byte either way.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ruff_reader/json_intake.hpp"
#include "ruff_reader/ruff_findings.hpp"

namespace onramp {
namespace {

std::optional<JsonError> read_in_pieces(std::string_view output, std::size_t piece) {
  CodeTally tally;
  RuffJsonIntake intake(tally);
  for (std::size_t at = 0; at < output.size(); at += piece) {
    intake.feed(output.substr(at, piece));
  }
  return intake.finish();
}

TEST(RuffJsonIntake, BadLiteralsAndEscapesAreNamedAlikeHoweverCut) {
  struct Case {
    std::string_view desc;
    std::string_view output;
    std::string_view error;
  };
  const Case cases[] = {
      {"a literal that goes wrong", "[trux]", "syntax error, unexpected 'x' at line 1 column 5"},
      {"a literal that goes wrong at once", "[{\"x\": [1, t\x95rue]}]",
       "syntax error, unexpected byte 0x95 at line 1 column 13"},
      {"a letter where a key belongs", R"([{"code": "B006", tru}])",
       "syntax error, unexpected 't' at line 1 column 19"},
      {"a bad hex digit", R"([{"code": "B006", "m": "\u00zz and more text"}])",
       "expected four hex digits after \\u at line 1 column 28"},
      {"a lone trailing surrogate", R"([{"code": "B006", "m": "\udc00 and more text"}])",
       "unpaired UTF-16 surrogate in a \\u escape at line 1 column 26"},
      {"a leading surrogate before no trailing one", R"([{"code": "B006", "m": "\ud800\u0041 and more text"}])",
       "unpaired UTF-16 surrogate in a \\u escape at line 1 column 33"},
  };
  for (const Case& c : cases) {
    const auto whole = read_in_pieces(c.output, c.output.size());
    ASSERT_TRUE(whole.has_value()) << c.desc;
    EXPECT_EQ(whole->describe(), c.error) << c.desc;
    for (std::size_t piece = 1; piece < c.output.size(); ++piece) {
      const auto cut = read_in_pieces(c.output, piece);
      ASSERT_TRUE(cut.has_value()) << c.desc;
      EXPECT_EQ(cut->describe(), whole->describe()) << c.desc << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace onramp
