#include "ruff_reader/start_failure.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "support/printable.hpp"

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

std::vector<std::string> explain_start_failure(const StartFailure& failure) {
  const std::string file = printable_line(failure.file);
  const std::string detail = printable_line(failure.detail);
  switch (failure.cause) {
    case Cause::NoDevNull:
      return {"/dev/null is missing or cannot be read, and ruff is started with it as its input:",
              "this system (or container) needs a /dev/null device."};
    case Cause::NotInstalled:
      return {"ruff-onramp runs `ruff` from PATH; is ruff installed? https://docs.astral.sh/ruff/installation/"};
    case Cause::InProjectOnly:
      return {"ruff is not on PATH, but this project has one in " + detail + "/bin/ruff.",
              "Activate that environment (. " + detail +
                  "/bin/activate) and run ruff-onramp again, or run: PATH=\"$PWD/" + detail +
                  "/bin:$PATH\" ruff-onramp"};
    case Cause::DanglingLink:
      return {file + " is a symbolic link to " + detail + ", which does not exist.",
              "Reinstall ruff, or remove the link."};
    case Cause::LinkLoop:
      return {file + " is a symbolic link to " + detail + ", and its links lead round in a loop, never to a file.",
              "Reinstall ruff, or remove the link."};
    case Cause::Directory: return {file + " is a directory, not a program."};
    case Cause::NotExecutable:
      return {file + " is not executable: make it so (chmod +x " + file + "), or reinstall ruff."};
    case Cause::MissingInterpreter:
      return {file + " is a script for the interpreter " + (failure.detail.empty() ? "(none named)" : detail) +
                  ", which does not exist.",
              "Was its virtual environment made with a Python that is gone? Recreate the environment, or reinstall "
              "ruff."};
    case Cause::NotAProgram:
      return {file + " is not a program: neither a binary for this machine nor a script that starts with #!.",
              "Reinstall ruff."};
    case Cause::CannotLoad:
      return {file + " exists, but the system cannot start it: it may be built for another kind of machine.",
              "Reinstall ruff."};
    case Cause::Busy:
      return {file + " is being written at this moment (is an install or upgrade of ruff still running?),",
              "and the system runs no file while it is written. Wait until that has finished, then run ruff-onramp "
              "again."};
    case Cause::Refused:
      if (failure.file.empty()) {
        return {};
      }
      return {file + " is the `ruff` on PATH (`command -v ruff` names it), and the system would not start it.",
              "Run `ruff --version` here to see whether it starts at all; if it does not, reinstall ruff."};
  }
  return {};
}

}  // namespace onramp
