#include "catalogue/linter.hpp"

#include <algorithm>
#include <array>

namespace onramp {
namespace {

// The prefix and anchor columns of linters.def, indexed by catalogue position.
constexpr std::array<std::string_view, kLinterCount> kPrefixes = {
#define ONRAMP_LINTER(variant, prefix, anchor) prefix,
#include "catalogue/linters.def"
#undef ONRAMP_LINTER
};
constexpr std::array<std::string_view, kLinterCount> kAnchorNames = {
#define ONRAMP_LINTER(variant, prefix, anchor) anchor,
#include "catalogue/linters.def"
#undef ONRAMP_LINTER
};

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Checks of every row of linters.def, run by the compiler.

// The prefix is the variant name in upper case.
constexpr bool prefix_is_upper_case_variant(std::string_view variant, std::string_view prefix) {
  return variant.size() == prefix.size() &&
         std::equal(variant.begin(), variant.end(), prefix.begin(),
                    [](char from_variant, char from_prefix) { return ascii_upper(from_variant) == from_prefix; });
}

// A prefix is one to five capital letters and digits, starting with a letter:
// ruff's own limits, and what keeps the prefix apart from the rule number
// after it and makes its lower case a valid part of an address.
constexpr bool is_well_formed_prefix(std::string_view prefix) {
  return !prefix.empty() && prefix.size() <= 5 && is_ascii_upper(prefix.front()) &&
         std::all_of(prefix.begin(), prefix.end(), [](char c) { return is_ascii_upper(c) || is_ascii_digit(c); });
}

// An anchor is lower-case words of letters and digits joined by single '-'.
constexpr bool is_well_formed_anchor(std::string_view anchor) {
  if (anchor.empty() || anchor.front() == '-' || anchor.back() == '-' || anchor.find("--") != std::string_view::npos) {
    return false;
  }
  return std::all_of(anchor.begin(), anchor.end(),
                     [](char c) { return is_ascii_lower(c) || is_ascii_digit(c) || c == '-'; });
}

// The number of rows with this prefix. A prefix of its own also gives each
// family an address of its own: an address ends in '-' and the prefix in lower
// case, and no prefix holds a '-' or a lower-case letter.
constexpr std::size_t rows_with_prefix(std::string_view prefix) {
  return static_cast<std::size_t>(std::count(kPrefixes.begin(), kPrefixes.end(), prefix));
}

// Each row checked on its own, so that a failure names the row.
#define ONRAMP_LINTER(variant, prefix, anchor)                                                                    \
  static_assert(prefix_is_upper_case_variant(#variant, prefix),                                                   \
                "linters.def, " #variant ": the prefix must be the variant name in upper case");                  \
  static_assert(is_well_formed_prefix(prefix),                                                                    \
                "linters.def, " #variant ": a prefix is 1-5 capital letters and digits, starting with a letter"); \
  static_assert(is_well_formed_anchor(anchor),                                                                    \
                "linters.def, " #variant ": an anchor is words of lower-case letters and digits joined by '-'");  \
  static_assert(rows_with_prefix(prefix) == 1, "linters.def, " #variant ": another row has the same prefix");
#include "catalogue/linters.def"
#undef ONRAMP_LINTER

// Longest prefix first; a stable insertion sort keeps catalogue order among
// prefixes of equal length. Two prefixes of equal length never both begin a
// text, so the order among them does not change any result.
constexpr std::array<Linter, kLinterCount> make_trial_order() {
  std::array<Linter, kLinterCount> order{};
  for (std::size_t i = 0; i < kLinterCount; ++i) {
    order[i] = static_cast<Linter>(i);
  }
  for (std::size_t i = 1; i < kLinterCount; ++i) {
    const Linter moving = order[i];
    std::size_t j = i;
    while (j > 0 && kPrefixes[position(order[j - 1])].size() < kPrefixes[position(moving)].size()) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = moving;
  }
  return order;
}

// The families in the order prefix lookup tries them.
constexpr std::array<Linter, kLinterCount> kTrialOrder = make_trial_order();

}  // namespace

std::string_view display_form(Linter linter) { return kPrefixes[position(linter)]; }

std::string_view anchor_name(Linter linter) { return kAnchorNames[position(linter)]; }

std::optional<Linter> linter_from_str(std::string_view text) {
  for (const Linter candidate : kTrialOrder) {
    if (text.starts_with(display_form(candidate))) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string generate_rule_url(Linter linter) {
  std::string url;
  url.reserve(RULES_PAGE_URL.size() + 1 + anchor_name(linter).size() + 1 + display_form(linter).size());
  url.append(RULES_PAGE_URL).append("#").append(anchor_name(linter)).append("-").append(display_form(linter));
  std::transform(url.begin(), url.end(), url.begin(), ascii_lower);
  return url;
}

}  // namespace onramp
