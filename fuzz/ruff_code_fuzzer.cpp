// Fuzz target: rule-code parsing against a plain re-implementation of the
// rule. A code is the longest catalogued family prefix that begins the text,
// then at most one '+', then one or more ASCII digits whose value is at most
// 65535. The input is the text, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/linter.hpp"
#include "catalogue/ruff_code.hpp"

namespace {

// The family prefixes in catalogue order, written out here rather than taken
// from the catalogue, so that a slip in either shows up as a disagreement.
// A deliberate independent copy of src/catalogue/linters.def: extend it by hand, never derive it.
constexpr std::string_view kPrefixes[] = {
    "AIR", "ERA", "FAST", "YTT", "ANN", "ASYNC", "S",   "BLE", "FBT",  "B",    "A",    "COM", "C4",
    "CPY", "DTZ", "T10",  "DJ",  "EM",  "EXE",   "FIX", "FA",  "INT",  "ISC",  "ICN",  "LOG", "G",
    "INP", "PIE", "T20",  "PYI", "PT",  "Q",     "RSE", "RET", "SLF",  "SIM",  "SLOT", "TID", "TD",
    "TC",  "ARG", "PTH",  "FLY", "I",   "C90",   "NPY", "PD",  "N",    "PERF", "E",    "W",   "DOC",
    "D",   "F",   "PGH",  "PLC", "PLE", "PLR",   "PLW", "UP",  "FURB", "RUF",  "TRY",
};
static_assert(std::size(kPrefixes) == onramp::kLinterCount);

// Catalogue position of the longest prefix that begins `text`.
std::optional<std::size_t> longest_prefix(std::string_view text) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < std::size(kPrefixes); ++i) {
    if (text.substr(0, kPrefixes[i].size()) == kPrefixes[i] &&
        (!best || kPrefixes[i].size() > kPrefixes[*best].size())) {
      best = i;
    }
  }
  return best;
}

bool is_number_up_to_65535(std::string_view text) {
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  // Leading zeros do not count towards the value.
  const std::size_t significant = std::min(text.find_first_not_of('0'), text.size());
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  const std::string_view digits = text.substr(significant);
  return digits.size() < 5 || (digits.size() == 5 && digits <= "65535");
}

[[noreturn]] void violated(const char* what, std::string_view text) {
  std::fprintf(stderr, "invariant violated: %s (text of %zu bytes)\n", what, text.size());
  std::abort();
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::optional<std::size_t> prefix = longest_prefix(text);
  const std::optional<onramp::Linter> found = onramp::linter_from_str(text);
  if (prefix.has_value() != found.has_value() || (found && onramp::position(*found) != *prefix)) {
    violated("the family is the one of the longest prefix", text);
  }

  const bool expected = prefix && is_number_up_to_65535(text.substr(kPrefixes[*prefix].size()));
  const auto code = onramp::RuffCode::from_str(text);
  if (code.has_value() != expected) {
    violated(expected ? "a rule code was rejected" : "a text that is no rule code was accepted", text);
  }
  if (code) {
    if (code->code() != text) {
      violated("the code keeps its text", text);
    }
    if (onramp::position(code->linter()) != *prefix) {
      violated("the code's family is the one of the longest prefix", text);
    }
    const std::string url = onramp::generate_rule_url(code->linter());
    std::string tail = "-";
    tail.append(lower(kPrefixes[*prefix]));
    if (!url.starts_with(onramp::RULES_PAGE_URL) || !url.ends_with(tail) || url != lower(url)) {
      violated("the documentation address is the rules page, lower case, ending in the prefix", text);
    }
  }
  return 0;
}
