// What the program says on Windows of a failed start and of how ruff ended,
// checked on every platform: the words of each cause as a Windows user reads
// them (NUL, .venv\Scripts\ruff.exe, PATHEXT, a batch file, the PE header),
// and the exception codes of a crash. The first line of a failed start is the
// system's own message (os_error), tested under wine in the Windows suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "messages/failure_notes.hpp"
#include "messages/start_failure_notes.hpp"

namespace onramp {
namespace {

// Ends each line with a line feed, the last one too, so an expected text must close with "\n"; no
// lines at all give an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// The words must follow the cause and not the system's error number: the rows give error 2 to four
// causes and error 5 to two, each with its own text. The last field of a failure is a detail that
// depends on the cause, such as the environment's folder or the program that runs a batch file.
TEST(WindowsWords, SayWhyRuffCouldNotBeStarted) {
  using Cause = StartFailure::Cause;
  struct Case {
    std::string_view desc;
    StartFailure failure;
    std::string_view said;
  };
  // Shared by the rows whose cause concerns a file that was found. The rows for NUL, for no ruff
  // and for a ruff only in the project leave the path empty, and their texts name no found file.
  const std::string ruff = R"(C:\Tools\ruff.exe)";
  // One cause can have two texts: NotAProgram with error 193 speaks of a batch file when the
  // detail is "cmd.exe", and of the missing MZ header when the detail is empty.
  const Case cases[] = {
      {"no NUL device",
       {Cause::NoDevNull, OsError{2}, {}, {}},
       "NUL is missing or cannot be read, and ruff is started with it as its input:\n"
       "this system needs its NUL device.\n"},
      {"no ruff at all",
       {Cause::NotInstalled, OsError{2}, {}, {}},
       "ruff-onramp runs `ruff` from PATH (ruff.exe, or ruff with another of PATHEXT's extensions);\n"
       "is ruff installed? https://docs.astral.sh/ruff/installation/\n"},
      {"ruff in the project's environment only",
       {Cause::InProjectOnly, OsError{2}, {}, ".venv"},
       "ruff is not on PATH, but this project has one in .venv\\Scripts\\ruff.exe.\n"
       "Activate that environment (.venv\\Scripts\\activate, in PowerShell .venv\\Scripts\\Activate.ps1)\n"
       "and run ruff-onramp again.\n"},
      {"a link to nothing",
       {Cause::DanglingLink, OsError{2}, ruff, {}},
       "C:\\Tools\\ruff.exe is a symbolic link whose target does not exist.\n"
       "Reinstall ruff, or remove the link.\n"},
      {"a loop of links",
       {Cause::LinkLoop, OsError{1921}, ruff, {}},
       "C:\\Tools\\ruff.exe is a symbolic link whose links lead round in a loop, never to a file.\n"
       "Reinstall ruff, or remove the link.\n"},
      {"a folder", {Cause::Directory, OsError{5}, ruff, {}}, "C:\\Tools\\ruff.exe is a directory, not a program.\n"},
      {"a file this user may not run",
       {Cause::NotExecutable, OsError{5}, ruff, {}},
       "C:\\Tools\\ruff.exe may not be run by this user: its permissions, or a policy of this machine, forbid it.\n"
       "Reinstall ruff, or ask whoever looks after this machine.\n"},
      {"a batch file found first",
       {Cause::NotAProgram, OsError{193}, R"(C:\Tools\ruff.cmd)", "cmd.exe"},
       "C:\\Tools\\ruff.cmd is a batch file, which Windows runs through cmd.exe, and cmd.exe reads ruff's\n"
       "arguments by quoting rules of its own: ruff-onramp runs only a program (ruff.exe). Put the\n"
       "folder of ruff.exe before this file's on PATH, or remove the batch file.\n"},
      {"a file without the PE header",
       {Cause::NotAProgram, OsError{193}, ruff, {}},
       "C:\\Tools\\ruff.exe is not a program: it does not start with the header of a Windows program (MZ).\n"
       "Reinstall ruff.\n"},
      {"a program for another machine",
       {Cause::CannotLoad, OsError{216}, ruff, {}},
       "C:\\Tools\\ruff.exe exists, but Windows cannot start it: it may be built for another kind of machine.\n"
       "Reinstall ruff.\n"},
      {"a file being written",
       {Cause::Busy, OsError{32}, ruff, {}},
       "C:\\Tools\\ruff.exe is open in another program at this moment (is an install or upgrade of ruff still\n"
       "running?), and Windows runs no file while it is written. Wait until that has finished, then run\n"
       "ruff-onramp again.\n"},
      {"another refusal",
       {Cause::Refused, OsError{1260}, ruff, {}},
       "C:\\Tools\\ruff.exe is the `ruff` on PATH, and Windows would not start it.\n"
       "Run `ruff --version` here to see whether it starts at all; if it does not, reinstall ruff.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    // The system is an argument, not a choice made at compile time, which is what lets the Windows
    // words be checked on any platform.
    EXPECT_EQ(joined(explain_start_failure(c.failure, System::Windows)), c.said);
  }
  // The same facts in POSIX words name POSIX's paths.
  EXPECT_EQ(joined(explain_start_failure({Cause::InProjectOnly, OsError{2}, {}, ".venv"}, System::Posix)),
            "ruff is not on PATH, but this project has one in .venv/bin/ruff.\n"
            "Activate that environment (. .venv/bin/activate) and run ruff-onramp again, or run: "
            "PATH=\"$PWD/.venv/bin:$PATH\" ruff-onramp\n");
}

// A high code is not enough to count as a crash: 0xC0001234 looks like an exception code but is
// reported as a plain exit status, and not as abnormal, while the codes with words of their own
// are abnormal.
TEST(WindowsWords, SayHowRuffEndedByItsExitCode) {
  // Unsigned and 32 bits wide, as Windows exit codes are: exit(-1) arrives as 4294967295. The row
  // for 256 guards against keeping only the low 8 bits, which would turn it into 0 and so into a
  // success.
  struct Case {
    std::uint32_t code;
    std::string_view said;
    bool abnormal;
  };
  // Hexadecimal is added to the plain statuses here that have the top bit set, since those are
  // easier to recognise that way; 0x7FFFFFFF, the largest without that bit, stays decimal only.
  const Case cases[] = {
      {0, "ruff exited with status 0", false},
      {2, "ruff exited with status 2", false},
      {256, "ruff exited with status 256", false},
      {0x7FFFFFFF, "ruff exited with status 2147483647", false},
      {0xFFFFFFFF, "ruff exited with status 4294967295 (0xFFFFFFFF)", false},  // exit(-1)
      {0xC0001234, "ruff exited with status 3221230132 (0xC0001234)", false},
      {0xC0000005, "ruff crashed with exception 0xC0000005 (access violation)", true},
      {0xC00000FD, "ruff crashed with exception 0xC00000FD (stack overflow)", true},
      {0xC0000409, "ruff crashed with exception 0xC0000409 (fail-fast: an abort, or a stack buffer overrun)", true},
      {0x80000003, "ruff crashed with exception 0x80000003 (breakpoint)", true},
      {0xC0000135, "ruff could not be loaded: exception 0xC0000135 (a DLL it needs was not found)", true},
      {0xC000013A, "ruff was stopped with exit code 0xC000013A (Ctrl-C or Ctrl-Break)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Windows has no signals to end a process with, so a crash also arrives as Exited and the code
    // alone must tell the two apart.
    const ChildEnd end{ChildEnd::How::Exited, c.code};
    EXPECT_EQ(describe_end(end, System::Windows), c.said);
    // Checked on the same end as the sentence above, so that the words and the verdict cannot
    // drift apart.
    EXPECT_EQ(ended_abnormally(end, System::Windows), c.abnormal);
  }
  // On POSIX systems an exit status is only that, and a signal is a signal.
  EXPECT_EQ(describe_end({ChildEnd::How::Exited, 0xC0000005}, System::Posix), "ruff exited with status 3221225477");
  // The same number that means an access violation on Windows is no crash under POSIX rules; only
  // the system argument differs.
  EXPECT_FALSE(ended_abnormally({ChildEnd::How::Exited, 0xC0000005}, System::Posix));
  EXPECT_TRUE(ended_abnormally({ChildEnd::How::Signalled, 11}, System::Posix));
}

// Broken JSON is the expected result of a ruff that died while writing, so the hints must speak of
// the crash and not of the JSON. The exit code decides this, ahead of the parse error.
TEST(WindowsWords, ACrashedRuffIsTheNewsWhateverItsOutput) {
  // The run also carries a line of ruff's own output, which the expected hints do not repeat.
  const RuffRun run{ChildEnd{ChildEnd::How::Exited, 0xC0000005}, PrintableLines{{"thread 'main' overflowed"}},
                    R"(C:\Tools\ruff.exe)"};
  const JsonError cut{{"unexpected end of output", JsonError::Cause::Malformed}, 1, 2};
  // One text serves every abnormal end, so it lists crash, failed load and stop together;
  // describe_end is what names the particular one.
  EXPECT_EQ(joined(json_failure_hints(cut, run, System::Windows)),
            "ruff did not finish: it ended with an exception code, so it crashed, could not be loaded or\n"
            "was stopped. Run ruff-onramp again; if ruff crashes again, upgrade ruff or report the crash at\n"
            "https://github.com/astral-sh/ruff/issues\n");
}

// The command is built for a user to type, so it starts with plain ruff even though the run holds
// a full path. Whether it needs a wrapper depends on the run's list of variables to unset.
TEST(WindowsWords, TheCommandByHandLeavesTheVariableOutInEitherShell) {
  RuffRun run{ChildEnd{ChildEnd::How::Exited, 0}, PrintableLines{}, R"(C:\Tools\ruff.exe)"};
  const std::string ruff_check =
      "ruff check --select ALL --ignore COM812 --ignore D203 --ignore D212 --no-fix --no-fix-only --output-format json";
  // With nothing to unset, the command stands bare, without cmd or env around it.
  EXPECT_EQ(command_by_hand(run, System::Windows), ruff_check);
  // From here on the command must remove the variable. In the cmd form no space may stand before
  // the &, because cmd would take it into the value and leave the variable set to a space. The
  // quotes keep the calling shell from reading the & itself, and the variable changes only inside
  // the cmd that is started.
  run.unset = {"RUFF_OUTPUT_FILE"};
  // `env` is no command of Windows; cmd's `set NAME=` unsets it for that one run.
  EXPECT_EQ(command_by_hand(run, System::Windows), "cmd /c \"set RUFF_OUTPUT_FILE=& " + ruff_check + "\"");
  EXPECT_EQ(command_by_hand(run, System::Posix), "env -u RUFF_OUTPUT_FILE " + ruff_check);
}

}  // namespace
}  // namespace onramp
