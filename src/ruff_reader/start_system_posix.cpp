// The POSIX half of start_system.hpp: errno values, /dev/null, .venv/bin.
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "ruff_reader/start_system.hpp"

namespace onramp::start_system {

// R_OK fails for a device that is absent and for one that may not be read, so both count as
// missing.
bool input_device_missing() { return ::access("/dev/null", R_OK) != 0; }

std::optional<std::string> project_environment_ruff() {
  for (const std::string_view environment : {".venv", "venv"}) {
    const std::string candidate = std::string(environment) + "/bin/ruff";
    // A ruff without execute permission is passed over, and the search goes on from .venv to venv.
    if (::access(candidate.c_str(), X_OK) == 0) {
      return std::string(environment);
    }
  }
  return std::nullopt;
}

OsError not_found() { return OsError{ENOENT}; }
OsError access_denied() { return OsError{EACCES}; }
OsError link_loop() { return OsError{ELOOP}; }
OsError not_a_program() { return OsError{ENOEXEC}; }

bool is_not_found(OsError error) { return error.number == ENOENT; }

StartFailure::Cause cause_of(const Candidate& chosen, OsError error) {
  using Cause = StartFailure::Cause;
  switch (error.number) {
    case ENOENT:
      // The kernel also gives ENOENT for a file that exists when its script interpreter or dynamic
      // loader is absent; the kind found by the PATH search tells the script apart.
      return chosen.kind == CandidateKind::MissingInterpreter ? Cause::MissingInterpreter : Cause::CannotLoad;
    case ENOEXEC: return Cause::NotAProgram;
    case ETXTBSY: return Cause::Busy;
    default: return Cause::Refused;
  }
}

}  // namespace onramp::start_system
