#include "messages/start_failure_notes.hpp"

#include "support/printable.hpp"

namespace onramp {

using Cause = StartFailure::Cause;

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
