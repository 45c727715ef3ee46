/*
 * Pins down how rule codes such as B006 are read: a family prefix followed by a number, with the
 * longest catalogued prefix winning. The first tests go through RuffCode::from_str, which yields
 * nothing for a bad text and otherwise keeps the text beside the family found. The later ones walk
 * LinterIter and hold the catalogue to its own rules: positions, order, prefixes and addresses
 * must agree. A family added to the catalogue is therefore picked up by the loops, while the
 * tables of examples are written by hand.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/linter.hpp"
#include "catalogue/ruff_code.hpp"

namespace onramp {
namespace {

TEST(RuffCode, ParsesToTheLongestCataloguedPrefix) {
  struct Case {
    std::string_view text;
    Linter expected;
  };
  // PTH123 must not stop at PT, and C901 belongs to C90 with 1 left over, while C401 belongs to C4
  // with 01 left. One plus sign before the digits is allowed, leading zeros add nothing to the
  // value, and 65535 is the highest number accepted.
  const Case cases[] = {
      {"B006", Linter::B},       {"BLE001", Linter::Ble},     {"FAST001", Linter::Fast}, {"FA100", Linter::Fa},
      {"PTH123", Linter::Pth},   {"PT009", Linter::Pt},       {"C901", Linter::C90},     {"C401", Linter::C4},
      {"T100", Linter::T10},     {"E501", Linter::E},         {"ERA001", Linter::Era},   {"PLR0913", Linter::Plr},
      {"T201", Linter::T20},     {"ASYNC100", Linter::Async}, {"EM101", Linter::Em},     {"B+006", Linter::B},
      {"RUF65535", Linter::Ruf}, {"B0000006", Linter::B},     {"F401", Linter::F},       {"FURB101", Linter::Furb},
      {"DOC201", Linter::Doc},   {"D100", Linter::D},         {"PLE0101", Linter::Ple},  {"W605", Linter::W},
      {"SLOT000", Linter::Slot}, {"SIM102", Linter::Sim},     {"S101", Linter::S},       {"TRY003", Linter::Try},
      {"TC001", Linter::Tc},     {"TID252", Linter::Tid},     {"DTZ005", Linter::Dtz},   {"A001", Linter::A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto code = RuffCode::from_str(c.text);
    // The next lines dereference the optional, so an empty one has to end the test here.
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->linter(), c.expected);
    EXPECT_EQ(code->code(), c.text) << "the text is kept exactly as received";
  }
}

TEST(RuffCode, RejectsTextsThatAreNotRuleCodes) {
  // RUF65536 is one past the highest number, and C9 falls short of C90 without C being a prefix. A
  // bare prefix, a lowercase one, or a space at any place is refused as well.
  const std::string_view bad[] = {
      "B",
      "B+",
      "B-",
      "B-1",
      "B++1",
      "b006",
      "RUF65536",
      "B99999999",
      "X100",
      "",
      " B006",
      "B006 ",
      "B 006",
      "B006\n",
      "B0x1",
      "BLE",
      "ASYNC",
      "C9",
      "invalid-syntax",
      "Invalid-syntax",
      "B006a",
      "B\xEF\xBF\xBD",
      "+B006",
  };
  for (const std::string_view text : bad) {
    // Printing the text as a quoted, escaped string keeps the empty text and the one ending in a
    // newline legible in a failure report.
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    EXPECT_FALSE(RuffCode::from_str(text).has_value());
  }
  EXPECT_EQ(ParseRuffCodeError::describe(), "ParseRuffCodeError");
}

TEST(RuffCode, SameFamilyDifferentTexts) {
  // Both texts mean number 6 of family B, yet code() returns what was written, so the two must
  // stay distinct.
  const auto padded = RuffCode::from_str("B006");
  const auto short_form = RuffCode::from_str("B6");
  ASSERT_TRUE(padded.has_value() && short_form.has_value());
  EXPECT_EQ(padded->linter(), short_form->linter());
  EXPECT_NE(padded->code(), short_form->code());
}

TEST(Linter, EachCataloguedPrefixResolvesToItsOwnFamily) {
  // A code made from each prefix resolves to that prefix's family, also where
  // shorter catalogued prefixes begin it (E for EM, ERA, EXE; PT for PTH; F
  // for FA, FAST, FBT, FIX, FLY, FURB; ...): the longest prefix wins, whatever
  // order the prefixes are tried in.
  for (const Linter linter : LinterIter()) {
    // Appending 100 leaves a valid number even behind a prefix that ends in digits: C90 gives
    // C90100, read as C90 and 100.
    const std::string text = std::string(display_form(linter)) + "100";
    std::string trace = text;
    // This inner loop asserts nothing; it records the rival prefixes for the trace, so a failure
    // on PTH100 also names PT.
    for (const Linter other : LinterIter()) {
      if (other != linter && text.starts_with(display_form(other))) {
        trace.append(", also begun by ").append(display_form(other));
      }
    }
    SCOPED_TRACE(trace);
    // The prefix lookup is checked apart from the full parse below, which shows whether a failure
    // lies in the lookup or after it.
    EXPECT_EQ(linter_from_str(text), linter);
    const auto code = RuffCode::from_str(text);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->linter(), linter);
  }
}

TEST(Linter, TextsBegunByNoPrefixHaveNoFamily) {
  // C, P, PL and T begin prefixes but are none themselves.
  const std::string_view texts[] = {"X100", "", "C100", "P100", "PL100", "T300"};
  for (const std::string_view text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(linter_from_str(text), std::nullopt);
  }
}

TEST(Linter, IterationCoversTheCatalogueInOrder) {
  std::vector<Linter> seen;
  for (const Linter linter : LinterIter()) {
    seen.push_back(linter);
  }
  // The loop below runs to seen.size(), so a walk that ended early would pass it; this check is
  // what catches that.
  ASSERT_EQ(seen.size(), kLinterCount);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // position() and LinterIter::get() must undo each other, both agreeing with the order of the
    // walk.
    EXPECT_EQ(position(seen[i]), i);
    EXPECT_EQ(LinterIter::get(i), seen[i]);
  }
  // kLinterCount is the first index past the end, where an off-by-one would show.
  EXPECT_EQ(LinterIter::get(kLinterCount), std::nullopt);
  EXPECT_EQ(LinterIter::get(1000), std::nullopt);
  EXPECT_LT(Linter::E, Linter::D) << "ordering follows the catalogue, not the alphabet";
}

TEST(Linter, DisplayFormsAndDocumentationAddresses) {
  struct Case {
    Linter linter;
    std::string_view prefix;
    std::string_view url;
  };
  // An address ends in the lowercased prefix, which keeps apart families whose titles match:
  // error-e for E, error-ple for PLE.
  const Case cases[] = {
      {Linter::B, "B", "https://docs.astral.sh/ruff/rules/#flake8-bugbear-b"},
      {Linter::Plc, "PLC", "https://docs.astral.sh/ruff/rules/#convention-plc"},
      {Linter::E, "E", "https://docs.astral.sh/ruff/rules/#error-e"},
      {Linter::Ple, "PLE", "https://docs.astral.sh/ruff/rules/#error-ple"},
      {Linter::Ytt, "YTT", "https://docs.astral.sh/ruff/rules/#flake8-2020-ytt"},
      {Linter::Ruf, "RUF", "https://docs.astral.sh/ruff/rules/#ruff-specific-rules-ruf"},
      {Linter::Async, "ASYNC", "https://docs.astral.sh/ruff/rules/#flake8-async-async"},
      {Linter::C90, "C90", "https://docs.astral.sh/ruff/rules/#mccabe-c90"},
      {Linter::Try, "TRY", "https://docs.astral.sh/ruff/rules/#tryceratops-try"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(display_form(c.linter), c.prefix);
    EXPECT_EQ(generate_rule_url(c.linter), c.url);
  }

  // Every family has its own prefix and its own address, and no prefix is
  // longer than five characters.
  std::set<std::string_view> prefixes;
  std::set<std::string> urls;
  for (const Linter linter : LinterIter()) {
    EXPECT_LE(display_form(linter).size(), 5U);
    prefixes.insert(display_form(linter));
    urls.insert(generate_rule_url(linter));
  }
  // A set drops duplicates, so two families sharing a prefix or an address would leave it smaller
  // than the catalogue.
  EXPECT_EQ(prefixes.size(), kLinterCount);
  EXPECT_EQ(urls.size(), kLinterCount);
}

}  // namespace
}  // namespace onramp
