/*
 * Turns the facts of a failed start into lines of advice. explain_start_failure picks the function
 * for the wanted system, and that function switches on the cause and returns finished lines
 * without line feeds. Both work from failure.file and failure.detail, and what detail holds
 * depends on the cause: an environment's folder, a link's target, an interpreter or, on Windows, a
 * marker for batch files. An empty list means there is nothing to add to the caller's first line.
 */
#include "messages/start_failure_notes.hpp"

#include "support/printable.hpp"

namespace onramp {

namespace {

using Cause = StartFailure::Cause;

// On Windows there are no #! scripts, no execute bits and no /dev/null;
// a project's environment keeps ruff in Scripts\, and the search tries
// PATHEXT's extensions. Links carry no target in the facts there.
std::vector<std::string> windows_words(const StartFailure& failure) {
  // Both names are made printable before the switch, so the cases join only these copies into
  // their text. Tests for an empty or special value read the raw fields of failure instead.
  const std::string file = printable_line(failure.file);
  const std::string detail = printable_line(failure.detail);
  // With an empty detail the phrase vanishes and the sentence closes up: "ruff.exe is a symbolic
  // link whose target does not exist." The leading space belongs to the phrase, so no double space
  // is left behind.
  const std::string link_target = failure.detail.empty() ? "" : " to " + detail;
  switch (failure.cause) {
    case Cause::NoDevNull:
      return {"NUL is missing or cannot be read, and ruff is started with it as its input:",
              "this system needs its NUL device."};
    case Cause::NotInstalled:
      return {"ruff-onramp runs `ruff` from PATH (ruff.exe, or ruff with another of PATHEXT's extensions);",
              "is ruff installed? https://docs.astral.sh/ruff/installation/"};
    // Here detail is the environment's folder, without a trailing separator: ".venv" becomes
    // ".venv\Scripts\ruff.exe". The file field plays no part in this case.
    case Cause::InProjectOnly:
      return {"ruff is not on PATH, but this project has one in " + detail + "\\Scripts\\ruff.exe.",
              "Activate that environment (" + detail + "\\Scripts\\activate, in PowerShell " + detail +
                  "\\Scripts\\Activate.ps1)",
              "and run ruff-onramp again."};
    case Cause::DanglingLink:
      return {file + " is a symbolic link" + link_target + " whose target does not exist.",
              "Reinstall ruff, or remove the link."};
    case Cause::LinkLoop:
      return {file + " is a symbolic link" + link_target + " whose links lead round in a loop, never to a file.",
              "Reinstall ruff, or remove the link."};
    case Cause::Directory: return {file + " is a directory, not a program."};
    case Cause::NotExecutable:
      return {file + " may not be run by this user: its permissions, or a policy of this machine, forbid it.",
              "Reinstall ruff, or ask whoever looks after this machine."};
    case Cause::MissingInterpreter:
      return {file + " is a script for the interpreter " + (failure.detail.empty() ? "(none named)" : detail) +
                  ", which does not exist.",
              "Reinstall ruff."};
    case Cause::NotAProgram:
      // In this case detail is a marker and is not shown. Only the exact spelling "cmd.exe"
      // selects the batch file words; any other value, empty included, gets the message about the
      // MZ header. Whoever fills in the facts must keep that spelling.
      if (failure.detail == "cmd.exe") {
        return {file + " is a batch file, which Windows runs through cmd.exe, and cmd.exe reads ruff's",
                "arguments by quoting rules of its own: ruff-onramp runs only a program (ruff.exe). Put the",
                "folder of ruff.exe before this file's on PATH, or remove the batch file."};
      }
      return {file + " is not a program: it does not start with the header of a Windows program (MZ).",
              "Reinstall ruff."};
    case Cause::CannotLoad:
      return {file + " exists, but Windows cannot start it: it may be built for another kind of machine.",
              "Reinstall ruff."};
    case Cause::Busy:
      return {file + " is open in another program at this moment (is an install or upgrade of ruff still",
              "running?), and Windows runs no file while it is written. Wait until that has finished, then run",
              "ruff-onramp again."};
    case Cause::Refused:
      // Without a file there is no name to begin the sentence with, so no lines are returned.
      if (failure.file.empty()) {
        return {};
      }
      return {file + " is the `ruff` on PATH, and Windows would not start it.",
              "Run `ruff --version` here to see whether it starts at all; if it does not, reinstall ruff."};
  }
  // The switch has no default label, so a compiler that warns about unhandled enumerators can
  // point at a cause added without words here. A value that matches no case ends here, with no
  // lines.
  return {};
}

// Answers the same causes as windows_words, so a new cause needs a case in both. The link cases
// here put detail straight into the sentence and so rely on the facts naming a target.
std::vector<std::string> posix_words(const StartFailure& failure) {
  const std::string file = printable_line(failure.file);
  const std::string detail = printable_line(failure.detail);
  switch (failure.cause) {
    case Cause::NoDevNull:
      return {"/dev/null is missing or cannot be read, and ruff is started with it as its input:",
              "this system (or container) needs a /dev/null device."};
    case Cause::NotInstalled:
      return {"ruff-onramp runs `ruff` from PATH; is ruff installed? https://docs.astral.sh/ruff/installation/"};
    case Cause::InProjectOnly:
      // With detail ".venv" the last command reads PATH="$PWD/.venv/bin:$PATH" ruff-onramp. The
      // user's shell fills in $PWD and $PATH, not this code. Because $PWD/ goes in front, detail
      // must be relative to the working folder.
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
      // The two literals at the end have no comma between them and join into one line, so this
      // cause gives two lines. A comma there would split the last sentence.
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

}  // namespace

std::vector<std::string> explain_start_failure(const StartFailure& failure, System system) {
  switch (system) {
    case System::Posix: return posix_words(failure);
    case System::Windows: return windows_words(failure);
  }
  // Reached only by a value that is neither enumerator; without this return, running off the end
  // of the function would be undefined behaviour.
  return {};
}

}  // namespace onramp
