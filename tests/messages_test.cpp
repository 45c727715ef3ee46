// What the program says of each failure, from the failure as the reader
// returns it: a table of failures and the whole message each one gives, its
// first line and every line after it. What only a process shows (signals,
// ruff's standard error, its exit status, the `ruff` found on PATH) is
// tested on the built program in binary_test.cpp.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "messages/failure_message.hpp"
#include "ruff_reader/ruff_reader.hpp"

namespace onramp {
namespace {

// The message as standard error shows it.
std::string shown(const FailureMessage& message) {
  // The first line joins what was being done to what went wrong, as in "failed to execute process:
  // No such file or directory".
  std::string text = message.doing + ": " + message.description + "\n";
  // Newlines are added here, so a note that already ended in one would show up as a blank line in
  // the comparison. Indentation is not added: the four spaces before a quoted line or a command
  // must come from the note itself.
  for (const std::string& note : message.notes) {
    text += note + "\n";
  }
  return text;
}

// A run of ruff that exited with `status` and wrote `stderr_lines`.
RuffRun run_of(std::uint32_t status, std::vector<std::string> stderr_lines = {}) {
  // The path is the one the expected texts name as the `ruff` that ran. Variables to unset are not
  // set here; a case that needs them fills `unset` afterwards.
  return RuffRun{ChildEnd{ChildEnd::How::Exited, status}, PrintableLines{std::move(stderr_lines)},
                 "/home/dev/.local/bin/ruff"};
}

// ruff's "panic" record with `message`, as the intake keeps it: the file,
// the message's start and its end.
RuffPanic panic_of(std::string file, const std::string& message) {
  // Start and end are stored apart because a long message is not kept whole; its length is stored
  // as well, so that a gap between them can be told.
  RuffPanic panic;
  panic.seen = true;
  // The size has to be read before the next line moves the string away, after which its length is
  // unspecified.
  panic.file_bytes = file.size();
  panic.file = std::move(file);
  // This is the length of the whole message, also when the start below holds less than that.
  panic.message_bytes = message.size();
  // substr stops at the end of a shorter message, so no length check is needed; for such a message
  // the start already holds all of it.
  panic.message_start = message.substr(0, RuffPanic::kMostMessageStart);
  // The whole message is handed over, not just what follows the start. For a short message the two
  // parts therefore cover the same text, and the expected output still shows it once: the crash on
  // app.py prints its two lines a single time.
  panic.message_end.append(message);
  return panic;
}

// A code this build cannot read, as a failure.
ReadFailure unreadable(UnknownCode code, const RuffPanic& panic, RuffRun run) {
  // The code and the run belong to one case and are moved in, while the panic comes by const
  // reference because several cases share no_panic.
  return UnreadableCode{std::move(code), panic, std::move(run)};
}

// The cause picks the advice and the message is merely quoted, so a case must give both. The
// default, Malformed, is the cause without advice: the trailing comma case ends after the exit
// status.
JsonError json_error(std::string message, JsonError::Cause cause = JsonError::Cause::Malformed) {
  return JsonError{{std::move(message), cause}, 1, 1};
}

// The command carries its four spaces of indent and its newline, so it can close an expected text
// as it stands. Where a variable must be unset first, the case drops the indent with substr(4) and
// puts "    env -u RUFF_OUTPUT_FILE " in front.
constexpr std::string_view kByHand =
    "    ruff check --select ALL --ignore COM812 --ignore D203 --ignore D212 --no-fix --no-fix-only --output-format "
    "json\n";

// Messages are compared whole, so a missing, added or reordered note fails the case just as a
// changed word does. A change of wording in the program has to be repeated here.
TEST(FailureMessage, SaysWhatWentWrongAndWhatToDo) {
  // Shared by the three cases in which something other than ruff wrote into the output: the
  // banner, the code that is too long and the one rule too many. It starts in the middle of a
  // message, after the line that gives each case its own reason, and its path must match the one
  // in run_of.
  const std::string wrapper =
      "a wrapper script named `ruff`, or a `ruff` that prints a banner or a message of its own.\n"
      "The `ruff` that ran, the first on PATH: /home/dev/.local/bin/ruff\n"
      "To see what it prints, run it here by hand:\n" +
      std::string(kByHand);
  // Takes the code as it is displayed, not as it was received: for a code ending in the bell
  // character the caller passes X100\x07 spelled out with a backslash.
  const auto no_family = [](std::string_view code) {
    // The release number and the count of families are written out rather than taken from the
    // program, so a new release or a new family means editing this text too.
    return "This build of ruff-onramp, 0.1.0, knows ruff's 63 rule families, and `" + std::string(code) +
           "` belongs to none\n"
           "of them: ruff is probably newer than ruff-onramp (`ruff --version` tells which ruff this is).\n"
           "Upgrade ruff-onramp, or use a ruff release from before that family was added.\n";
  };
  // Closes the expected text of the three crash cases, after the quoted message.
  const std::string panic_advice =
      "Upgrade ruff, or exclude that file from ruff's checks; ruff's developers collect such\n"
      "crashes at https://github.com/astral-sh/ruff/issues\n";
  // Both bounds are included: frames(1, 9) gives nine lines. Each is indented by four spaces, as
  // the message quotes ruff's own lines.
  const auto frames = [](int first, int last) {
    std::string lines;
    for (int i = first; i <= last; ++i) {
      lines += "    frame " + std::to_string(i) + "\n";
    }
    return lines;
  };
  // Makes 31 lines: this one and frames 1 to 30. The expected text keeps the first ten, which end
  // at frame 9, and the last ten, frames 21 to 30. The eleven between them, frames 10 to 20, give
  // way to a single line saying that lines were left out.
  std::string thirty_frames = "what ruff was doing";
  for (int i = 1; i <= 30; ++i) {
    // The newline goes before each frame, so the message does not end in one and the last quoted
    // line is frame 30 rather than an empty line.
    thirty_frames += "\nframe " + std::to_string(i);
  }
  // Three lines but 100037 bytes, so here length forces the cut and not the number of lines. The
  // middle line is expected as 400 of its x's, then the mark for what was left out, then the last
  // line, which shows that the end survives however long the middle is.
  const std::string long_middle = "what ruff was doing\n" + std::string(100000, 'x') + "\nwhere it stopped";
  // Left as constructed, for the cases whose unreadable code is something other than "panic".
  const RuffPanic no_panic;
  // A run that exits with status 0 and says nothing on standard error, so the message has no words
  // of ruff's to quote and offers a command to run instead.
  RuffRun output_file_set = run_of(0);
  // The name given here returns in the printed command as env -u RUFF_OUTPUT_FILE, so that a run
  // by hand starts without that variable as well.
  output_file_set.unset = {"RUFF_OUTPUT_FILE"};
  struct Case {
    // A view is enough here, since the descriptions are literals that outlive the table.
    std::string_view desc;
    // Holds any one of the failure kinds, from standard output being a settings file to a code
    // that cannot be read, so a single table and a single call serve them all.
    ReadFailure failure;
    // Owns its text because many entries are joined from the pieces above; a view of such a
    // temporary would dangle once the table is built. The final newline is part of it, as shown()
    // adds one after the last note.
    std::string err;
  };
  // Names and codes are followed by their full length in bytes, which may exceed the text kept:
  // 128 letters with 300 show as the letters, an ellipsis and "(300 bytes)". Control characters
  // must come out escaped, the bell as \x07 and escape as \x1b, so that ruff's output cannot steer
  // the terminal. An old prefix earns the upgrade advice when a number follows it: TCH003 does,
  // TCHX is treated as an unknown family.
  const Case cases[] = {
      // Standard output that is ruff's settings file: ruff was not run.
      {"standard output emptied by the shell", OutputIsSettings{"ruff.toml", false},
       "standard output is ruff's settings file: ruff.toml\n"
       "The shell emptied ruff.toml, or created it, to take the fragment before ruff-onramp started;\n"
       "ruff reads that file for this project's settings, so ruff was not run. Put the file back as it was:\n"
       "    git checkout -- ruff.toml    (or remove it, if the shell created it)\n"
       "then write the fragment to a file of another name:\n"
       "    ruff-onramp > ruff-fragment.toml\n"},
      {"standard output appended to", OutputIsSettings{"pyproject.toml", true},
       "standard output is ruff's settings file: pyproject.toml\n"
       "Standard output appends to pyproject.toml, which ruff reads for this project's settings; ruff\n"
       "was not run, and the file is as it was. Write the fragment to a file of another name, then\n"
       "merge it into pyproject.toml by hand (the README's \"Merging the fragment\" says how):\n"
       "    ruff-onramp > ruff-fragment.toml\n"},

      // ruff could not be started, or its pipes read, or it waited for.
      {"ruff nowhere", StartFailure{StartFailure::Cause::NotInstalled, OsError{ENOENT}, {}, {}},
       "failed to execute process: No such file or directory (os error 2, NotFound)\n"
       "ruff-onramp runs `ruff` from PATH; is ruff installed? https://docs.astral.sh/ruff/installation/\n"},
      {"a busy file", StartFailure{StartFailure::Cause::Busy, OsError{ETXTBSY}, "/bin/ruff", {}},
       "failed to execute process: Text file busy (os error 26, ExecutableFileBusy)\n"
       "/bin/ruff is being written at this moment (is an install or upgrade of ruff still running?),\n"
       "and the system runs no file while it is written. Wait until that has finished, then run ruff-onramp "
       "again.\n"},
      {"a pipe that cannot be read", ProcessError{ProcessError::Stage::Collect, "poll", OsError{EINVAL}},
       "unexpected error while reading ruff's output (poll): Invalid argument (os error 22, InvalidInput)\n"},
      {"ruff that cannot be waited for", ProcessError{ProcessError::Stage::Wait, "waitpid", OsError{ECHILD}},
       "failed to execute process: No child processes (os error 10, Uncategorized)\n"},

      // Output that is not ruff's JSON, by its cause.
      {"empty output with a message of ruff's",
       NotRuffJson{json_error("empty output, expected an array of diagnostics", JsonError::Cause::EmptyOutput),
                   run_of(2, {"error: invalid type"})},
       "Could not read json from ruff.: empty output, expected an array of diagnostics at line 1 column 1\n"
       "ruff exited with status 2; it wrote to standard error:\n"
       "    error: invalid type\n"
       "ruff printed no diagnostics, and its message above says why: often a setting in pyproject.toml\n"
       "or ruff.toml that it cannot read, or a ruff too old for ruff-onramp (it needs 0.12.8 or newer;\n"
       "`ruff --version` tells yours). Mend that, then run ruff-onramp again.\n"},
      {"empty output and nothing said, RUFF_OUTPUT_FILE set",
       NotRuffJson{json_error("empty output, expected an array of diagnostics", JsonError::Cause::EmptyOutput),
                   output_file_set},
       "Could not read json from ruff.: empty output, expected an array of diagnostics at line 1 column 1\n"
       "ruff exited with status 0\n"
       "ruff printed nothing at all. To see what it does, run it here by hand:\n"
       "    env -u RUFF_OUTPUT_FILE " +
           std::string(kByHand.substr(4))},
      {"a null code without a name, as older ruff writes for syntax errors",
       NotRuffJson{json_error("invalid type: null, expected a string for field `code`", JsonError::Cause::NullCode),
                   run_of(0)},
       "Could not read json from ruff.: invalid type: null, expected a string for field `code` at line 1 column 1\n"
       "ruff exited with status 0\n"
       "ruff wrote a diagnostic whose code is null and that has no rule name: ruff 0.5.0 to 0.12.7 write\n"
       "that for every file they cannot parse. Upgrade ruff to 0.12.8 or newer (`ruff --version` tells\n"
       "yours), or mend or exclude the files that do not parse (`ruff check` names them).\n"},
      {"a null code whose name is no rule's, with a control character",
       NotRuffJson{JsonError{{"the name of a diagnostic whose code is null is not a rule name",
                              JsonError::Cause::NullCodeOtherName, "Bad\aName", 8},
                             1,
                             40},
                   run_of(0)},
       "Could not read json from ruff.: the name of a diagnostic whose code is null is not a rule name at line 1 "
       "column 40\n"
       "ruff exited with status 0\n"
       "ruff wrote a diagnostic whose code is null and whose name, `Bad\\x07Name`, is not the name\n"
       "of a rule (lowercase letters, digits and hyphens, at most 128 bytes). No ruff release is known to write\n"
       "that: is the `ruff` on PATH ruff itself? To see what it prints, run it here by hand:\n" +
           std::string(kByHand)},
      {"a null code whose name is longer than any rule's",
       NotRuffJson{JsonError{{"the name of a diagnostic whose code is null is not a rule name",
                              JsonError::Cause::NullCodeOtherName, std::string(128, 'a'), 300},
                             1,
                             327},
                   run_of(0)},
       "Could not read json from ruff.: the name of a diagnostic whose code is null is not a rule name at line 1 "
       "column 327\n"
       "ruff exited with status 0\n"
       "ruff wrote a diagnostic whose code is null and whose name, `" +
           std::string(128, 'a') +
           "...` (300 bytes), is not the name\n"
           "of a rule (lowercase letters, digits and hyphens, at most 128 bytes). No ruff release is known to write\n"
           "that: is the `ruff` on PATH ruff itself? To see what it prints, run it here by hand:\n" +
           std::string(kByHand)},
      {"a banner before the array",
       NotRuffJson{json_error("syntax error, unexpected 'r'", JsonError::Cause::NotRuffOutput), run_of(0)},
       "Could not read json from ruff.: syntax error, unexpected 'r' at line 1 column 1\n"
       "ruff exited with status 0\n"
       "ruff's output holds more than its JSON diagnostics, so something other than ruff wrote into it:\n" +
           wrapper},
      {"malformed output of no known cause", NotRuffJson{json_error("trailing comma before ']'"), run_of(1)},
       "Could not read json from ruff.: trailing comma before ']' at line 1 column 1\n"
       "ruff exited with status 1\n"},

      // A code this build cannot read, by why.
      {"a prefix that older ruff wrote", unreadable({"TCH003", 6}, no_panic, run_of(1)),
       "Could not parse ruff code: 'TCH003': ParseRuffCodeError\nruff exited with status 1\n"
       "`TCH003` is how ruff before 0.8.0 wrote flake8-type-checking codes (TC since):\n"
       "this ruff is older than ruff-onramp reads. Upgrade ruff to 0.12.8 or newer (`ruff --version` tells yours).\n"},
      {"the other prefix that older ruff wrote", unreadable({"TRIO100", 7}, no_panic, run_of(1)),
       "Could not parse ruff code: 'TRIO100': ParseRuffCodeError\nruff exited with status 1\n"
       "`TRIO100` is how ruff before 0.5.0 wrote flake8-trio codes (ASYNC since):\n"
       "this ruff is older than ruff-onramp reads. Upgrade ruff to 0.12.8 or newer (`ruff --version` tells yours).\n"},
      {"an old prefix without a number is no old code", unreadable({"TCHX", 4}, no_panic, run_of(1)),
       "Could not parse ruff code: 'TCHX': ParseRuffCodeError\nruff exited with status 1\n" + no_family("TCHX")},
      {"a control character in a code is not printed raw", unreadable({"X100\a", 5}, no_panic, run_of(0)),
       "Could not parse ruff code: 'X100\\x07': ParseRuffCodeError\nruff exited with status 0\n" +
           no_family("X100\\x07")},
      {"ruff crashed on a file",
       unreadable({"panic", 5},
                  panic_of("/home/dev/app.py",
                           "Panicked at src/checker.rs:12:5 when checking `app.py`: `index out of bounds`\n"
                           "run with RUST_BACKTRACE=1"),
                  run_of(2)),
       "Could not parse ruff code: 'panic': ParseRuffCodeError\n"
       "ruff exited with status 2\n"
       "ruff itself crashed while checking `/home/dev/app.py`:\n"
       "that is a bug in ruff, not a problem in your code.\n"
       "ruff's message:\n"
       "    Panicked at src/checker.rs:12:5 when checking `app.py`: `index out of bounds`\n"
       "    run with RUST_BACKTRACE=1\n" +
           panic_advice},
      {"a crash with a long message, its file named with a control character",
       unreadable({"panic", 5}, panic_of("a\x1b]0;x\a.py", thirty_frames), run_of(0)),
       "Could not parse ruff code: 'panic': ParseRuffCodeError\n"
       "ruff exited with status 0\n"
       "ruff itself crashed while checking `a\\x1b]0;x\\x07.py`:\n"
       "that is a bug in ruff, not a problem in your code.\n"
       "ruff's message:\n"
       "    what ruff was doing\n" +
           frames(1, 9) + "    [... lines left out ...]\n" + frames(21, 30) + panic_advice},
      {"a crash whose message is longer than is kept, in a file not named",
       unreadable({"panic", 5}, panic_of("", long_middle), run_of(0)),
       "Could not parse ruff code: 'panic': ParseRuffCodeError\n"
       "ruff exited with status 0\n"
       "ruff itself crashed while checking a file:\n"
       "that is a bug in ruff, not a problem in your code.\n"
       "ruff's message:\n"
       "    what ruff was doing\n"
       "    " +
           std::string(400, 'x') + "\n    [... lines left out ...]\n    where it stopped\n" + panic_advice},
      {"a code far longer than any rule code",
       unreadable({std::string(128, 'A'), 300000, UnknownCode::Why::TooLong}, no_panic, run_of(0)),
       "Could not parse ruff code: '" + std::string(128, 'A') +
           "...': ParseRuffCodeError\n"
           "The code is 300000 bytes long; only its start is shown above.\n"
           "ruff exited with status 0\n"
           "No rule code is nearly that long, so something other than ruff wrote into ruff's output:\n" +
           wrapper},
      {"more rules without a code than any ruff has",
       unreadable({"rule-1024", 9, UnknownCode::Why::OneRuleTooMany}, no_panic, run_of(0)),
       "Could not parse ruff code: 'rule-1024': ParseRuffCodeError\n"
       "It is the name of a rule without a code, and ruff's output names 1024 others before it.\n"
       "ruff exited with status 0\n"
       "No ruff has that many rules without a code, so something other than ruff wrote into ruff's output:\n" +
           wrapper},
      {"ill-formed UTF-8 made good in a code", unreadable({"B\xEF\xBF\xBD", 4}, no_panic, run_of(0)),
       "Could not parse ruff code: 'B\xEF\xBF\xBD': ParseRuffCodeError\nruff exited with status 0\n" +
           no_family("B\xEF\xBF\xBD")},
  };
  for (const Case& c : cases) {
    // Many first lines are alike, so the description is what tells which entry failed.
    SCOPED_TRACE(c.desc);
    // EXPECT rather than ASSERT lets the loop go on, and one run reports all the messages that
    // differ.
    EXPECT_EQ(shown(failure_message(c.failure)), c.err);
  }
}

}  // namespace
}  // namespace onramp
