// Why ruff's output was not read: the reason, as whoever found it gives it,
// and where in the output it was found. The record handler rejects a record
// with a reason and the intake gives the parser's own; the intake then gives
// the reason its place, and the failure notes pick their hint by its cause.
// The reason is one value from where it is found to where it is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace onramp {

struct JsonError {
  // The causes a user can act on, told apart from all other malformed output.
  enum class Cause : std::uint8_t {
    Malformed,          // any other way the output is not ruff's JSON diagnostics
    EmptyOutput,        // nothing at all on standard output
    NullCode,           // a record whose code is null and that has no name, as ruff 0.5 to 0.12.7 write
    NullCodeOtherName,  // a record whose code is null and whose name is not a rule name
    NotRuffOutput,      // text before the array or after it: something else wrote into ruff's output
  };

  // What is wrong, before it has a place in the output.
  struct Reason {
    std::string message;
    Cause cause = Cause::Malformed;
    // For NullCodeOtherName: the name found, as read (at most a few dozen
    // bytes of it), and its whole length in bytes.
    std::string found_name{};
    std::size_t found_name_bytes = 0;
  };

  Reason reason;
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // 1-based, in bytes; one past the end for a premature end

  // "<message> at line L column C"
  [[nodiscard]] std::string describe() const {
    return reason.message + " at line " + std::to_string(line) + " column " + std::to_string(column);
  }
};

}  // namespace onramp
