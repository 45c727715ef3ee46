/*
 * Builds its lookup tables at compile time and answers questions about rule families from them.
 * The variant names are upper-cased into kPrefixes, and the lengths found there decide
 * kTrialOrder, the sequence in which linter_from_str tries the families. Names, anchors and
 * prefixes are matched to a family by index alone, so their rows must stand in the enumerators'
 * order. The functions only read these constants and can be called in any order.
 */
#include "linter.hpp"

#include <algorithm>

namespace onramp {
namespace {

// Variant names, indexed by catalogue position; the prefix is derived from them.
constexpr std::array<std::string_view, kLinterCount> kVariantNames = {
    "Air", "Era", "Fast", "Ytt", "Ann", "Async", "S",   "Ble", "Fbt",  "B",    "A",    "Com", "C4",
    "Cpy", "Dtz", "T10",  "Dj",  "Em",  "Exe",   "Fix", "Fa",  "Int",  "Isc",  "Icn",  "Log", "G",
    "Inp", "Pie", "T20",  "Pyi", "Pt",  "Q",     "Rse", "Ret", "Slf",  "Sim",  "Slot", "Tid", "Td",
    "Tc",  "Arg", "Pth",  "Fly", "I",   "C90",   "Npy", "Pd",  "N",    "Perf", "E",    "W",   "Doc",
    "D",   "F",   "Pgh",  "Plc", "Ple", "Plr",   "Plw", "Up",  "Furb", "Ruf",  "Try",
};

// Anchor names of the rules page sections, indexed by catalogue position.
constexpr std::array<std::string_view, kLinterCount> kAnchorNames = {
    "airflow",
    "eradicate",
    "fastapi",
    "flake8-2020",
    "flake8-annotations",
    "flake8-async",
    "flake8-bandit",
    "flake8-blind-except",
    "flake8-boolean-trap",
    "flake8-bugbear",
    "flake8-builtins",
    "flake8-commas",
    "flake8-comprehensions",
    "flake8-copyright",
    "flake8-datetimez",
    "flake8-debugger",
    "flake8-django",
    "flake8-errmsg",
    "flake8-executable",
    "flake8-fixme",
    "flake8-future-annotations",
    "flake8-gettext",
    "flake8-implicit-str-concat",
    "flake8-import-conventions",
    "flake8-logging",
    "flake8-logging-format",
    "flake8-no-pep420",
    "flake8-pie",
    "flake8-print",
    "flake8-pyi",
    "flake8-pytest-style",
    "flake8-quotes",
    "flake8-raise",
    "flake8-return",
    "flake8-self",
    "flake8-simplify",
    "flake8-slots",
    "flake8-tidy-imports",
    "flake8-todos",
    "flake8-type-checking",
    "flake8-unused-arguments",
    "flake8-use-pathlib",
    "flynt",
    "isort",
    "mccabe",
    "numpy-specific-rules",
    "pandas-vet",
    "pep8-naming",
    "perflint",
    "error",
    "warning",
    "pydoclint",
    "pydocstyle",
    "pyflakes",
    "pygrep-hooks",
    "convention",
    "error",
    "refactor",
    "warning",
    "pyupgrade",
    "refurb",
    "ruff-specific-rules",
    "tryceratops",
};

static_assert(std::size(kVariantNames) == kLinterCount);
static_assert(std::size(kAnchorNames) == kLinterCount);
static_assert(position(Linter::Try) == kLinterCount - 1, "enum and tables must agree");

constexpr std::size_t kMaxPrefixLength = 5;

// Usable in constant evaluation and independent of the locale, unlike std::toupper. Digits pass
// through unchanged, so "C90" stays "C90".
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A prefix stored inline, so that all 63 live in one constant table.
struct Prefix {
  std::array<char, kMaxPrefixLength> text{};
  std::size_t length = 0;

  // The view points into this object and is valid only as long as it lives; display_form calls it
  // on the static kPrefixes, so its results do not dangle.
  [[nodiscard]] constexpr std::string_view view() const { return {text.data(), length}; }
};

constexpr std::array<Prefix, kLinterCount> make_prefixes() {
  std::array<Prefix, kLinterCount> prefixes{};
  for (std::size_t i = 0; i < kLinterCount; ++i) {
    const std::string_view name = kVariantNames[i];
    if (name.size() > kMaxPrefixLength) {
      throw "variant name longer than a prefix may be";  // fails constant evaluation
    }
    for (std::size_t j = 0; j < name.size(); ++j) {
      prefixes[i].text[j] = ascii_upper(name[j]);
    }
    // Characters past the name stay zero; length is what keeps them out of view().
    prefixes[i].length = name.size();
  }
  return prefixes;
}

constexpr std::array<Prefix, kLinterCount> kPrefixes = make_prefixes();

// Longest prefix first; a stable insertion sort keeps catalogue order among
// prefixes of equal length.
constexpr std::array<Linter, kLinterCount> make_trial_order() {
  std::array<Linter, kLinterCount> order{};
  for (std::size_t i = 0; i < kLinterCount; ++i) {
    order[i] = static_cast<Linter>(i);
  }
  for (std::size_t i = 1; i < kLinterCount; ++i) {
    const Linter moving = order[i];
    std::size_t j = i;
    // The strict < stops at an equal length, which makes the sort stable. With Air, Era, Fast at
    // the start, Fast (4) moves past Era and Air (3 each), giving Fast, Air, Era.
    while (j > 0 && kPrefixes[position(order[j - 1])].length < kPrefixes[position(moving)].length) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = moving;
  }
  return order;
}

constexpr std::array<Linter, kLinterCount> kTrialOrder = make_trial_order();

// Async has the only five-letter prefix, and F is the last one-letter prefix in the catalogue, so
// the two ends confirm both the descending lengths and the stable order.
static_assert(kTrialOrder.front() == Linter::Async);
static_assert(kTrialOrder.back() == Linter::F);

}  // namespace

std::string_view display_form(Linter linter) { return kPrefixes[position(linter)].view(); }

std::string_view anchor_name(Linter linter) { return kAnchorNames[position(linter)]; }

const std::array<Linter, kLinterCount>& prefix_trial_order() { return kTrialOrder; }

std::optional<Linter> linter_from_str(std::string_view text) {
  for (const Linter candidate : kTrialOrder) {
    // The first match is the longest because of the trial order: "FAST001" meets FAST before FA
    // and F. No prefix is empty, so an empty text matches nothing.
    if (text.starts_with(display_form(candidate))) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string generate_rule_url(Linter linter) {
  std::string url;
  url.reserve(RULES_PAGE_URL.size() + 1 + anchor_name(linter).size() + 1 + kMaxPrefixLength);
  url.append(RULES_PAGE_URL).append("#").append(anchor_name(linter)).append("-").append(display_form(linter));
  // Only the prefix changes here, since the page address and the anchor names are already lower
  // case. The prefix also separates families that share an anchor: E ends in "#error-e", PLE in
  // "#error-ple".
  std::transform(url.begin(), url.end(), url.begin(), ascii_lower);
  return url;
}

}  // namespace onramp
