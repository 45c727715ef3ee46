/*
 * Splits a text into the family prefix that linter_from_str finds and a remainder that must be a
 * number; either part failing gives the same error.
 */
#include "catalogue/ruff_code.hpp"

#include <cstdint>
#include <limits>

namespace onramp {
namespace {

// An unsigned decimal that fits in 16 bits, with an optional leading "+".
bool is_u16_number(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so value never exceeds 65535 before the multiplication and the
    // 32-bit arithmetic cannot wrap, however long the text.
    if (value > std::numeric_limits<std::uint16_t>::max()) {
      return false;
    }
  }
  return true;
}

}  // namespace

Expected<RuffCode, ParseRuffCodeError> RuffCode::from_str(std::string_view text) {
  const std::optional<Linter> linter = linter_from_str(text);
  if (!linter) {
    return Unexpected{ParseRuffCodeError{}};
  }
  if (!is_u16_number(text.substr(display_form(*linter).size()))) {
    return Unexpected{ParseRuffCodeError{}};
  }
  return RuffCode(std::string(text), *linter);
}

}  // namespace onramp
