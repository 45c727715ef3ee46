// Why ruff's output was not read: the message, where in the output it was
// found, and the cause when it is one a user can act on. The record handler
// rejects with a message and a cause, the intake places the error, and the
// failure notes pick their hint by the cause; none of them owns the others.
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

  std::string message;
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // 1-based, in bytes; one past the end for a premature end
  Cause cause = Cause::Malformed;
  // For NullCodeOtherName: the name found, as read (at most a few dozen
  // bytes of it), and its whole length in bytes.
  std::string found_name{};
  std::size_t found_name_bytes = 0;

  // "<message> at line L column C"
  [[nodiscard]] std::string describe() const {
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
  }
};

}  // namespace onramp
