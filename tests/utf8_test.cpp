// UTF-8 repair as the Unicode standard recommends it: each maximal
// ill-formed subpart becomes one U+FFFD, and well-formed text is left as it is.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/utf8.hpp"

namespace onramp {
namespace {

TEST(Utf8, RepairReplacesEachMaximalSubpart) {
  struct Case {
    std::string_view input;
    std::string_view repaired;
  };
  const std::string r = "\xEF\xBF\xBD";
  const std::string unicode_example = "a" + r + r + r + "b" + r + "c" + r + r + "d";  // the Unicode standard's example
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", unicode_example},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong: two subparts
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate: three
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xE2\x82", "\xEF\xBF\xBD"},                                              // truncated at the end: one
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(repair_utf8(c.input), c.repaired);
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.repaired);
  }
}

}  // namespace
}  // namespace onramp
