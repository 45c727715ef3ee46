#include "ruff_reader/start_failure.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace onramp {
namespace {

using Cause = StartFailure::Cause;

// ruff's input is /dev/null; without it no start can succeed, whatever PATH holds.
bool dev_null_missing() { return ::access("/dev/null", R_OK) != 0; }

// A ruff in the project's own virtual environment, which is not on PATH until
// the environment is activated: the environment's folder.
std::optional<std::string> project_environment_ruff() {
  for (const std::string_view environment : {".venv", "venv"}) {
    const std::string candidate = std::string(environment) + "/bin/ruff";
    if (::access(candidate.c_str(), X_OK) == 0) {
      return std::string(environment);
    }
  }
  return std::nullopt;
}

// A failure whose first line is "No such file or directory": /dev/null
// first, since without it nothing starts; else `otherwise`.
StartFailure not_found(StartFailure otherwise) {
  if (dev_null_missing()) {
    return {Cause::NoDevNull, OsError{ENOENT}, {}, {}};
  }
  return otherwise;
}

}  // namespace

StartFailure failure_without_start(const PathSearch& search) {
  // A file that may not be run is what a shell reports too ("Permission
  // denied"); then a loop of links, then a link to nothing.
  if (const Candidate* refused = search.first_of({CandidateKind::NotExecutable, CandidateKind::Directory})) {
    const Cause cause = refused->kind == CandidateKind::Directory ? Cause::Directory : Cause::NotExecutable;
    return {cause, OsError{EACCES}, refused->path, {}};
  }
  if (const Candidate* loop = search.first_of({CandidateKind::LinkLoop})) {
    return {Cause::LinkLoop, OsError{ELOOP}, loop->path, loop->detail};
  }
  if (const Candidate* dangling = search.first_of({CandidateKind::DanglingLink})) {
    return not_found({Cause::DanglingLink, OsError{ENOENT}, dangling->path, dangling->detail});
  }
  if (std::optional<std::string> environment = project_environment_ruff()) {
    return not_found({Cause::InProjectOnly, OsError{ENOENT}, {}, *std::move(environment)});
  }
  return not_found({Cause::NotInstalled, OsError{ENOENT}, {}, {}});
}

StartFailure failure_of_start(const PathSearch& search, OsError error) {
  const Candidate* chosen = search.chosen_candidate();
  if (chosen == nullptr) {
    return {Cause::Refused, error, {}, {}};
  }
  switch (error.number) {
    case ENOENT:
      if (chosen->kind == CandidateKind::MissingInterpreter) {
        return not_found({Cause::MissingInterpreter, error, chosen->path, chosen->detail});
      }
      return not_found({Cause::CannotLoad, error, chosen->path, {}});
    case ENOEXEC: return {Cause::NotAProgram, error, chosen->path, {}};
    case ETXTBSY: return {Cause::Busy, error, chosen->path, {}};
    default: return {Cause::Refused, error, chosen->path, {}};
  }
}

std::optional<StartFailure> failure_reported_as_exit(const PathSearch& search) {
  const Candidate* chosen = search.chosen_candidate();
  if (chosen == nullptr) {
    return std::nullopt;
  }
  if (dev_null_missing()) {
    return StartFailure{Cause::NoDevNull, OsError{ENOENT}, {}, {}};
  }
  switch (chosen->kind) {
    case CandidateKind::MissingInterpreter:
      return StartFailure{Cause::MissingInterpreter, OsError{ENOENT}, chosen->path, chosen->detail};
    case CandidateKind::NotAProgram: return StartFailure{Cause::NotAProgram, OsError{ENOEXEC}, chosen->path, {}};
    case CandidateKind::Runnable:
    case CandidateKind::Absent:
    case CandidateKind::DanglingLink:
    case CandidateKind::LinkLoop:
    case CandidateKind::Directory:
    case CandidateKind::NotExecutable: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace onramp
