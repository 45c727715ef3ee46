// The facts of a failed start that each system tells in its own way, for
// start_failure.cpp: its input device, where a project's environment keeps
// ruff, and what its error numbers for a failed start mean. Each system's
// half (start_system_posix.cpp, start_system_windows.cpp) is chosen by the
// build. Reads file metadata only.
#pragma once

#include <optional>
#include <string>

#include "ruff_reader/start_failure.hpp"
#include "support/os_error.hpp"
#include "support/path_search.hpp"

namespace onramp::start_system {

// Whether ruff's input (/dev/null; NUL on Windows) cannot be opened for
// reading, so that no start can succeed whatever PATH holds.
[[nodiscard]] bool input_device_missing();

// The folder of the project's own virtual environment (.venv or venv) that
// holds a ruff, which is not on PATH until the environment is activated:
// .venv/bin/ruff, on Windows .venv\Scripts\ruff.exe. Nothing when neither does.
[[nodiscard]] std::optional<std::string> project_environment_ruff();

// The errors a shell reports when no candidate could be run, as this
// system numbers them.
[[nodiscard]] OsError not_found();      // ENOENT; ERROR_FILE_NOT_FOUND
[[nodiscard]] OsError access_denied();  // EACCES; ERROR_ACCESS_DENIED
[[nodiscard]] OsError link_loop();      // ELOOP; ERROR_CANT_RESOLVE_FILENAME
[[nodiscard]] OsError not_a_program();  // ENOEXEC; ERROR_BAD_EXE_FORMAT

// What the start of `chosen` failing with `error` means. NotAProgram also
// for a file the system found to be none; a "not found" for a file that is
// there is CannotLoad, or MissingInterpreter for a script (the caller looks
// at the input device first); Refused for an error without a meaning here.
[[nodiscard]] StartFailure::Cause cause_of(const Candidate& chosen, OsError error);

// Whether `error` is this system's "not found", which a missing input
// device gives too.
[[nodiscard]] bool is_not_found(OsError error);

}  // namespace onramp::start_system
