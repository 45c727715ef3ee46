// Why ruff could not be started, as facts (which `ruff` on PATH, what kind
// of file it is, what the system said), found once from the one search of
// PATH that the start itself used; the words a Python developer can act on
// are made from them in messages/start_failure_notes.hpp. The system only
// says "No such file or directory" or "Permission denied"; the facts say
// which file and why. Nothing here runs anything: it reads file metadata and
// first bytes only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/os_error.hpp"
#include "support/path_search.hpp"

namespace onramp {

// One failed start of `ruff`, as facts.
struct StartFailure {
  enum class Cause : std::uint8_t {
    NoDevNull,           // /dev/null, ruff's input, is missing or unreadable
    NotInstalled,        // no `ruff` on PATH, nor in the project's environment
    InProjectOnly,       // none on PATH, but the project's environment has one; `detail` is its folder
    DanglingLink,        // `file` is a link to `detail`, which does not exist
    LinkLoop,            // `file` is a link whose links lead round in a loop, starting at `detail`
    Directory,           // `file` is a directory
    NotExecutable,       // `file` may not be executed
    MissingInterpreter,  // `file` is a script for `detail`, which does not exist (empty: it names none)
    NotAProgram,         // `file` is neither a binary for this machine nor a script
    CannotLoad,          // `file` looks runnable, but the system finds something it needs missing
    Busy,                // `file` is being written, so it cannot be run
    Refused,             // the system refused to start `file` for another reason: `error` says which
  };

  Cause cause;
  OsError error;       // what the start failed with: the first line of the message
  std::string file;    // the `ruff` on PATH concerned; empty for NoDevNull, NotInstalled, InProjectOnly
  std::string detail;  // as `cause` says
};

// The failure when no `ruff` on PATH can be started at all, so none was
// tried: the error a shell would report, and the file it concerns.
[[nodiscard]] StartFailure failure_without_start(const PathSearch& search);

// The failure after the start of the chosen `ruff` of `search` failed with `error`.
[[nodiscard]] StartFailure failure_of_start(const PathSearch& search, OsError error);

// For a C library that reports a failed start only as the child's exit
// status 127 with nothing written (glibc before 2.24): the failure that
// start must have been, from the chosen file alone; nothing when that file
// can be run, so that the 127 was ruff's own.
[[nodiscard]] std::optional<StartFailure> failure_reported_as_exit(const PathSearch& search);

}  // namespace onramp
