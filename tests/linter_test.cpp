#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "linter.hpp"
#include "ruff_code.hpp"

namespace onramp {
namespace {

TEST(RuffCode, ParsesToTheLongestCataloguedPrefix) {
  struct Case {
    std::string_view text;
    Linter expected;
  };
  const Case cases[] = {
      {"B006", Linter::B},       {"BLE001", Linter::Ble},     {"FAST001", Linter::Fast}, {"FA100", Linter::Fa},
      {"PTH123", Linter::Pth},   {"PT009", Linter::Pt},       {"C901", Linter::C90},     {"C401", Linter::C4},
      {"T100", Linter::T10},     {"E501", Linter::E},         {"ERA001", Linter::Era},   {"PLR0913", Linter::Plr},
      {"T201", Linter::T20},     {"ASYNC100", Linter::Async}, {"EM101", Linter::Em},     {"B+006", Linter::B},
      {"RUF65535", Linter::Ruf}, {"B0000006", Linter::B},     {"F401", Linter::F},       {"FURB101", Linter::Furb},
      {"DOC201", Linter::Doc},   {"D100", Linter::D},         {"PLE0101", Linter::Ple},  {"W605", Linter::W},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto code = RuffCode::from_str(c.text);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->linter(), c.expected);
    EXPECT_EQ(code->code(), c.text) << "the text is kept exactly as received";
  }
}

TEST(RuffCode, RejectsTextsThatAreNotRuleCodes) {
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
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    EXPECT_FALSE(RuffCode::from_str(text).has_value());
  }
  EXPECT_EQ(ParseRuffCodeError::describe(), "ParseRuffCodeError");
}

TEST(RuffCode, SameFamilyDifferentTexts) {
  const auto padded = RuffCode::from_str("B006");
  const auto short_form = RuffCode::from_str("B6");
  ASSERT_TRUE(padded.has_value() && short_form.has_value());
  EXPECT_EQ(padded->linter(), short_form->linter());
  EXPECT_NE(padded->code(), short_form->code());
}

TEST(Linter, PrefixLookupTriesLongestPrefixesFirstInCatalogueOrder) {
  const std::vector<std::string_view> expected = {
      "ASYNC", "FAST", "SLOT", "PERF", "FURB", "AIR", "ERA", "YTT", "ANN", "BLE", "FBT", "COM", "CPY",
      "DTZ",   "T10",  "EXE",  "FIX",  "INT",  "ISC", "ICN", "LOG", "INP", "PIE", "T20", "PYI", "RSE",
      "RET",   "SLF",  "SIM",  "TID",  "ARG",  "PTH", "FLY", "C90", "NPY", "DOC", "PGH", "PLC", "PLE",
      "PLR",   "PLW",  "RUF",  "TRY",  "C4",   "DJ",  "EM",  "FA",  "PT",  "TD",  "TC",  "PD",  "UP",
      "S",     "B",    "A",    "G",    "Q",    "I",   "N",   "E",   "W",   "D",   "F",
  };
  std::vector<std::string_view> actual;
  for (const Linter linter : prefix_trial_order()) {
    actual.push_back(display_form(linter));
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(linter_from_str("X100"), std::nullopt);
  EXPECT_EQ(linter_from_str(""), std::nullopt);
}

TEST(Linter, IterationCoversTheCatalogueInOrder) {
  std::vector<Linter> seen;
  for (const Linter linter : LinterIter()) {
    seen.push_back(linter);
  }
  ASSERT_EQ(seen.size(), 63U);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(position(seen[i]), i);
    EXPECT_EQ(LinterIter::get(i), seen[i]);
  }
  EXPECT_EQ(LinterIter::get(63), std::nullopt);
  EXPECT_EQ(LinterIter::get(1000), std::nullopt);
  EXPECT_LT(Linter::E, Linter::D) << "ordering follows the catalogue, not the alphabet";
}

TEST(Linter, DisplayFormsAndDocumentationAddresses) {
  struct Case {
    Linter linter;
    std::string_view prefix;
    std::string_view url;
  };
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
    EXPECT_EQ(linter_from_str(std::string(display_form(linter)) + "100"), linter);
  }
  EXPECT_EQ(prefixes.size(), 63U);
  EXPECT_EQ(urls.size(), 63U);
}

}  // namespace
}  // namespace onramp
