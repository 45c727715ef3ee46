// A validated ruff rule code such as "B006" or "PLR0913": a catalogued family
// prefix followed by a 16-bit decimal number. The code keeps its text exactly
// as received; only the family is derived from it.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/linter.hpp"
#include "support/expected.hpp"

namespace onramp {

// Why a text is not a rule code. It carries no detail: the caller names the text.
struct ParseRuffCodeError {
  [[nodiscard]] static std::string_view describe() { return "ParseRuffCodeError"; }
};

class RuffCode {
 public:
  // Accepts a text made of the longest catalogued prefix that begins it, then
  // an optional single "+", then one or more ASCII digits with a value of at
  // most 65535 (leading zeros allowed). Nothing is trimmed and case matters,
  // so "b006", " B006", "B", "B+", "B-1" and "B65536" all fail.
  [[nodiscard]] static Expected<RuffCode, ParseRuffCodeError> from_str(std::string_view text);

  [[nodiscard]] const std::string& code() const { return code_; }
  [[nodiscard]] Linter linter() const { return linter_; }

 private:
  RuffCode(std::string code, Linter linter) : code_(std::move(code)), linter_(linter) {}

  std::string code_;
  Linter linter_;
};

}  // namespace onramp
