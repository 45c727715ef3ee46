// Writing to the standard streams, and the one way a run ends in failure.
// Nothing is buffered: each call hands its bytes to the system before it
// returns (write(2) on POSIX systems, WriteFile or, on a console,
// WriteConsoleW on Windows: output_posix.cpp and output_windows.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/os_error.hpp"

namespace onramp {

// The exit status of every run that ends in failure.
inline constexpr int kFailureExitStatus = 101;

// The standard streams by their numbers, the same on every system.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes all of `bytes` to the standard stream `fd` (kStandardOutput or
// kStandardError), retrying partial writes and interrupted calls. Returns the
// error of the first write that fails. The bytes go out as they are: no line
// feed becomes a carriage return and a line feed. On a Windows console, which
// takes UTF-16, they are written as the UTF-8 text they are (ill-formed bytes
// as U+FFFD).
[[nodiscard]] std::optional<OsError> write_all(int fd, std::string_view bytes);

// Writes "<doing>: <description>" and a line feed to standard error, then
// each of `notes` as a line of its own (losing them if that fails too), and
// exits with kFailureExitStatus.
[[noreturn]] void exit_with_failure(std::string_view doing, std::string_view description,
                                    const std::vector<std::string>& notes = {});

}  // namespace onramp
