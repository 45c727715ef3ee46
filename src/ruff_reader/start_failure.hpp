// Why ruff could not be started, in words a Python developer can act on. The
// system only says "No such file or directory" or "Permission denied"; this
// looks at PATH, the `ruff` files on it, the interpreter a script names, and
// the project's own virtual environment to say which it was. It runs only
// after a failed start, and reads nothing but file metadata and first lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace onramp {

// Further lines for the failure message after `ruff` (kRuffCommand's bare
// name, looked up on PATH) failed to start with the error number
// `error_number`. Empty when there is nothing useful to add.
[[nodiscard]] std::vector<std::string> explain_start_failure(int error_number);

// The error a start of `ruff` from PATH fails with, as the system's search
// of PATH meets it, found from the files alone; nothing when a `ruff` on PATH
// can be started. For a C library that reports a failed start only as an
// exit status of 127 (glibc before 2.24).
[[nodiscard]] std::optional<int> start_error_from_path();

// The `ruff` the system starts from PATH: the first executable file of that
// name; nothing when there is none.
[[nodiscard]] std::optional<std::string> ruff_on_path();

}  // namespace onramp
