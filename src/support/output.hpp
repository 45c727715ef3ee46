// Writing to the standard streams with write(2), and the one way a run ends
// in failure. Nothing is buffered: each call hands its bytes to the system
// before it returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/os_error.hpp"

namespace onramp {

// The exit status of every run that ends in failure.
inline constexpr int kFailureExitStatus = 101;

// Writes all of `bytes` to `fd`, retrying partial writes and interrupted
// calls. Returns the error of the first write that fails.
[[nodiscard]] std::optional<OsError> write_all(int fd, std::string_view bytes);

// Writes "<doing>: <description>" and a line feed to standard error, then
// each of `notes` as a line of its own (losing them if that fails too), and
// exits with kFailureExitStatus.
[[noreturn]] void exit_with_failure(std::string_view doing, std::string_view description,
                                    const std::vector<std::string>& notes = {});

}  // namespace onramp
