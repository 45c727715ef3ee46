// The fixed catalogue of ruff's rule families, as listed in linters.def: each
// family's position, its prefix (the display form, e.g. "B" or "PLR") and the
// anchor name of its section on ruff's rules page. Everything here is constant
// data and pure functions; nothing is read from outside and nothing is printed.
// A family's type is `Linter`, ruff's own word for it (`ruff linter` lists
// them); the user reads "rule family", and the whole table is the catalogue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace onramp {

// One ruff rule family, one enumerator per row of linters.def. The underlying
// value is the catalogue position, so comparison and ordering follow the
// catalogue order (not the alphabet).
enum class Linter : std::uint8_t {
#define ONRAMP_LINTER(variant, prefix, anchor) variant,
#include "catalogue/linters.def"
#undef ONRAMP_LINTER
};

// The number of families: the rows of linters.def.
inline constexpr std::size_t kLinterCount = [] {
  std::size_t rows = 0;
#define ONRAMP_LINTER(variant, prefix, anchor) ++rows;
#include "catalogue/linters.def"
#undef ONRAMP_LINTER
  return rows;
}();

// Address of ruff's rules reference page; each family has a section on it.
inline constexpr std::string_view RULES_PAGE_URL  // NOLINT(readability-identifier-naming): the name users know
    = "https://docs.astral.sh/ruff/rules/";

// The catalogue position of a family, 0 to kLinterCount - 1.
[[nodiscard]] constexpr std::size_t position(Linter linter) { return static_cast<std::size_t>(linter); }

// The prefix of a family, which is also how it is written as text ("ASYNC",
// "C90", "PLR"): the variant name in upper case.
[[nodiscard]] std::string_view display_form(Linter linter);

// The lower-case family name heading the family's section on the rules page
// ("flake8-bugbear" for B). Two names occur twice: "error" (E, PLE) and
// "warning" (W, PLW).
[[nodiscard]] std::string_view anchor_name(Linter linter);

// Resolves the family whose prefix begins `text`, preferring the longest such
// prefix (so "BLE001" is BLE, not B). Matching is byte-wise and
// case-sensitive; yields nothing if no catalogued prefix begins `text`.
[[nodiscard]] std::optional<Linter> linter_from_str(std::string_view text);

// The documentation address of a family: RULES_PAGE_URL, "#", anchor name,
// "-", prefix, all in lower case (".../rules/#flake8-bugbear-b").
[[nodiscard]] std::string generate_rule_url(Linter linter);

// All families in catalogue order, usable in range-for.
class LinterIter {
 public:
  class iterator {  // NOLINT(readability-identifier-naming): the standard name
   public:
    using value_type = Linter;
    using difference_type = std::ptrdiff_t;

    constexpr iterator() = default;
    constexpr explicit iterator(std::size_t index) : index_(index) {}
    constexpr Linter operator*() const { return static_cast<Linter>(index_); }
    constexpr iterator& operator++() {
      ++index_;
      return *this;
    }
    constexpr iterator operator++(int) {
      iterator before = *this;
      ++index_;
      return before;
    }
    constexpr bool operator==(const iterator&) const = default;

   private:
    std::size_t index_ = 0;
  };

  [[nodiscard]] constexpr iterator begin() const { return iterator(0); }
  [[nodiscard]] constexpr iterator end() const { return iterator(kLinterCount); }

  // The family at catalogue position `index`; nothing for kLinterCount and above.
  [[nodiscard]] static constexpr std::optional<Linter> get(std::size_t index) {
    if (index >= kLinterCount) {
      return std::nullopt;
    }
    return static_cast<Linter>(index);
  }
};

}  // namespace onramp
