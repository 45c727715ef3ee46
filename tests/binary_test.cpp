// The built program end to end, with a stand-in `ruff` on PATH: exact
// standard output, standard error and exit status of each way a run ends,
// and what each failure says. Faults of the environment around the program
// (descriptors, full disks, pipes, signals) are in fault_test.cpp.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support.hpp"

namespace onramp {
namespace {

using onramp::testing::family_line;
using onramp::testing::fragment;
using onramp::testing::kCommandByHand;
using onramp::testing::kEmptyOutput;
using onramp::testing::kRunByHand;
using onramp::testing::kSettingsHint;
using onramp::testing::kSignalHint;
using onramp::testing::kSummaryClosing;
using onramp::testing::RunResult;
using onramp::testing::TempDir;

// Runs the program in a folder whose only `ruff` prints `ruff_stdout`.
RunResult run_onramp(std::string_view ruff_stdout, const std::vector<std::string>& args = {}) {
  // The folder has to last until the run is over, so it is a local here: the result is complete
  // before `dir` goes out of scope. Each call gets a folder of its own, and no case sees the files
  // of another.
  const TempDir dir;
  return onramp::testing::run_onramp(dir, onramp::testing::printing(dir, ruff_stdout), args);
}

// An output of `n` records, all with `code`.
std::string records_of(std::string_view code, int n) {
  // The comma goes in front of each record but the first, so n = 2 gives two objects with one
  // comma between them and n = 0 gives "[]", which is still a valid empty output.
  std::string output = "[";
  for (int i = 0; i < n; ++i) {
    output.append(i == 0 ? "" : ",").append(R"({"code": ")").append(code).append("\"}");
  }
  return output + "]";
}

TEST(Binary, PrintsTheFragmentAndTheSummary) {
  struct Case {
    std::string_view desc;
    std::string ruff_stdout;
    std::vector<std::string> args;
    std::string family_lines;
    std::string summary;
  };
  // The line for family B is the same whichever B rule was found and however often, so the cases
  // with B006 share it, the one with 25 records included.
  const std::string b = family_line("B", "flake8-bugbear-b");
  // The order of the expected lines is part of the check. D100, E501, B006 and D101 arrive in that
  // order and must come out as B, E, D: one line for D although it has two records, while the
  // summary still counts all 4.
  const Case cases[] = {
      {"no problems", "[]", {}, "", "This project has no problems, given the above ruleset is in place.\n"},
      {"only syntax errors",
       R"([{"code": "invalid-syntax"}])",
       {},
       "",
       "This project has no problems, given the above ruleset is in place.\n"},
      {"syntax errors beside problems",
       R"([{"code": "invalid-syntax"},{"code":"B006"},{"code": "invalid-syntax"}])",
       {},
       b,
       "This project has 1 problems, which can be postponed by the above ruleset.\n"},
      {"families in catalogue order, not alphabetical or output order",
       R"([{"code":"D100"},{"code":"E501"},{"code":"B006"},{"code":"D101"}])",
       {},
       b + family_line("E", "error-e") + family_line("D", "pydocstyle-d"),
       "This project has 4 problems, which can be postponed by the above ruleset.\n"},
      {"one problem is still problems",
       R"([["B006"]])",
       {},
       b,
       "This project has 1 problems, which can be postponed by the above ruleset.\n"},
      {"twenty-five of one rule",
       records_of("B006", 25),
       {},
       b,
       "This project has 25 problems, which can be postponed by the above ruleset.\n"},
      {"the widest prefix and a header code's family",
       R"([{"code":"ASYNC100"},{"code":"COM812"},{"code":"PLR0913"}])",
       {},
       family_line("ASYNC", "flake8-async-async") + family_line("COM", "flake8-commas-com") +
           family_line("PLR", "refactor-plr"),
       "This project has 3 problems, which can be postponed by the above ruleset.\n"},
      {"rules without a code, by name after the families, sorted; syntax errors under preview",
       R"([{"code":null,"name":"pytest-fixture-autouse"},{"code":"B006"},{"code":null,"name":"invalid-syntax"},)"
       R"({"code":null,"name":"unnecessary-regular-expression-compile"},{"code":null,"name":"shared-clock-mock"}])",
       {},
       b + "  \"pytest-fixture-autouse\", # https://docs.astral.sh/ruff/rules/pytest-fixture-autouse\n"
           "  \"shared-clock-mock\", # https://docs.astral.sh/ruff/rules/shared-clock-mock\n"
           "  \"unnecessary-regular-expression-compile\", "
           "# https://docs.astral.sh/ruff/rules/unnecessary-regular-expression-compile\n",
       "This project has 4 problems, which can be postponed by the above ruleset.\n"},
      {"a rule's name as its code, beside the same rule with a null code",
       R"([{"code":"pytest-fixture-autouse","name":"pytest-fixture-autouse"},{"code":null,"name":"pytest-fixture-autouse"}])",
       {},
       "  \"pytest-fixture-autouse\", # https://docs.astral.sh/ruff/rules/pytest-fixture-autouse\n",
       "This project has 2 problems, which can be postponed by the above ruleset.\n"},
      {"arguments change nothing",
       "[]",
       {"--help", "-v", "extra"},
       "",
       "This project has no problems, given the above ruleset is in place.\n"},
  };
  // Each case is traced by its description, and the checks are EXPECTs, so one failing case names
  // itself and the cases after it still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const RunResult result = run_onramp(c.ruff_stdout, c.args);
    EXPECT_EQ(result.out, fragment(c.family_lines));
    // Cuts standard error to the length of the expected start, because a case with syntax errors
    // gets further lines behind the closing one; those are checked in the next test. Should the
    // program write less than that, substr returns what there is and the comparison fails without
    // throwing.
    EXPECT_EQ(result.err.substr(0, c.summary.size() + kSummaryClosing.size()),
              c.summary + std::string(kSummaryClosing));
    EXPECT_EQ(result.exit_code, 0);
  }
}

// Syntax errors are not problems a ruleset can postpone, and a file ruff
// cannot read (E902) may alone put all of E into the fragment, so the summary
// must not stand alone when there are any: a line for each says so, in the
// singular for one, before ruff's own warnings. An E902 stays a problem of E.
TEST(Binary, SyntaxAndIoErrorsGetALineOfTheirOwn) {
  // The singular wording, kept apart because two cases expect it: the one with a single syntax
  // error and nothing else, and the last one, where it has to come before the line about
  // unreadable files.
  const std::string one_syntax_error =
      "ruff also reported 1 syntax error, which no ruleset can postpone: ruff reports it until those files parse "
      "(or are excluded).\n";
  const std::string one_io_error =
      "ruff could not read 1 file (E902 io-error), and it alone may be why \"E\" is ignored: make it readable "
      "UTF-8, or exclude it, then run ruff-onramp again.\n";
  // `script` is a shell script rather than plain output, since a case may also have to write to
  // standard error.
  struct Case {
    std::string_view desc;
    std::string script;
    std::string family_lines;
    std::string after_summary;  // empty: the summary ends with its closing line
  };
  const std::string e = family_line("E", "error-e");
  // The last case fixes the order of everything that can follow the summary: the syntax error
  // line, the line about unreadable files, then ruff's own words. Its five records hold E902 three
  // times, E501 once and one syntax error, so the text says "3 files" and "1 syntax error", and
  // the fragment has a single line for E.
  const Case cases[] = {
      {"none", R"(echo '[{"code":"B006"}]')", family_line("B", "flake8-bugbear-b"), ""},
      {"one syntax error, and nothing else", R"(echo '[{"code":"invalid-syntax"}]')", "", one_syntax_error},
      {"several syntax errors, beside problems",
       R"(echo '[{"code":"invalid-syntax"},{"code":"B006"},{"code":"invalid-syntax"}]')",
       family_line("B", "flake8-bugbear-b"),
       "ruff also reported 2 syntax errors, which no ruleset can postpone: ruff reports them until those files "
       "parse (or are excluded).\n"},
      {"a file ruff cannot read", R"(echo '[{"code":"E902"}]')", e, one_io_error},
      {"several, beside another E rule, a syntax error and ruff's warnings",
       R"(echo 'warning: Failed to lint x.py' >&2; echo '[{"code":"E902"},{"code":"E501"},{"code":"E902"},)"
       R"({"code":"invalid-syntax"},{"code":"E902"}]')",
       e,
       one_syntax_error +
           "ruff could not read 3 files (E902 io-error), and they alone may be why \"E\" is ignored: make them "
           "readable UTF-8, or exclude them, then run ruff-onramp again.\n"
           "The findings above stand; ruff also wrote to standard error:\n"
           "    warning: Failed to lint x.py\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    const RunResult result = onramp::testing::run_onramp(dir, c.script);
    EXPECT_EQ(result.out, fragment(c.family_lines));
    // Matching the end with the closing line in front means that an empty `after_summary` allows
    // nothing at all behind that line. The count in the summary's first sentence is not looked at
    // here.
    EXPECT_TRUE(result.err.ends_with(std::string(kSummaryClosing) + c.after_summary)) << result.err;
    EXPECT_EQ(result.exit_code, 0);
  }
}

// What ruff writes to its standard error on a run that succeeds (its
// warnings) follows the summary, made safe for a terminal and cut to its last
// lines; the status stays 0, and without such words nothing follows.
TEST(Binary, RuffsMessagesFollowTheSummary) {
  // Each script reports exactly one B006, so the summary and the fragment are the same for all
  // cases and just the text behind them differs.
  const std::string summary =
      "This project has 1 problems, which can be postponed by the above ruleset.\n" + std::string(kSummaryClosing);
  std::string last_lines =
      "The findings above stand; the end of what ruff also wrote to standard error:\n"
      "    [... earlier lines left out ...]\n";
  // Twenty lines are shown, so of 1000 the first is 1000 - 20 + 1 = 981. The script ends each with
  // a bell character, which must appear as the four visible characters \x07. The twenty lines take
  // about 400 bytes, far less than StreamTail's default ring of 4096, so the limit met here is the
  // number of lines.
  for (int i = 981; i <= 1000; ++i) {
    last_lines += "    warning: line " + std::to_string(i) + " \\x07\n";
  }
  struct Case {
    std::string_view desc;
    std::string script;
    std::string after_summary;
  };
  // Three scripts exit with status 1 and the last with 0; both must count as a run that succeeded.
  // The case with blank lines shows that white space alone does not bring up the heading. The last
  // case writes 50 MB as one line before its warnings, so the program has to drain standard error
  // while it waits for the JSON, or the script would block on a full pipe.
  const Case cases[] = {
      {"nothing on standard error", R"(echo '[{"code":"B006"}]'; exit 1)", ""},
      {"blank lines only", R"(printf '\n \n' >&2; echo '[{"code":"B006"}]'; exit 1)", ""},
      {"two warnings with terminal controls",
       R"(printf '\033[1m\033[33mwarning\033[0m: The top-level linter settings are deprecated\n' >&2)"
       R"(; printf 'warning: Invalid `# noqa` directive on a.py:1\007\n' >&2; echo '[{"code":"B006"}]'; exit 1)",
       "The findings above stand; ruff also wrote to standard error:\n"
       "    warning: The top-level linter settings are deprecated\n"
       "    warning: Invalid `# noqa` directive on a.py:1\\x07\n"},
      {"50 MB of it, then the last lines",
       R"(head -c 50000000 /dev/zero | tr '\0' w >&2; echo >&2)"
       R"(; i=1; while [ $i -le 1000 ]; do printf 'warning: line %d \007\n' $i >&2; i=$((i+1)); done)"
       R"(; echo '[{"code":"B006"}]')",
       last_lines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    const RunResult result = onramp::testing::run_onramp(dir, c.script);
    EXPECT_EQ(result.out, fragment(family_line("B", "flake8-bugbear-b")));
    // The whole text is compared, not just its start or end, so a heading without lines under it,
    // or a second note about left out lines, fails the case.
    EXPECT_EQ(result.err, summary + c.after_summary);
    EXPECT_EQ(result.exit_code, 0);
  }
}

// Failures after ruff has run, as the process shows them: each first line,
// how ruff ended (its status, a signal), the end of what it wrote to standard
// error (made safe for a terminal), the `ruff` that ran, and the hint those
// choose. The words for every cause are in messages_test.cpp.
TEST(Binary, FailuresLeaveStdoutEmptyAndExit101) {
  // A std::string, so that the cases can join it to literals with +.
  const std::string empty_output(kEmptyOutput);
  // Builds the advice for a code that fits no family. It spells out the program's version and the
  // number of families it knows, so a change of either in the program has to be made here as well.
  const auto no_family = [](std::string_view code) {
    return "This build of ruff-onramp, 0.1.0, knows ruff's 63 rule families, and `" + std::string(code) +
           "` belongs to none\n"
           "of them: ruff is probably newer than ruff-onramp (`ruff --version` tells which ruff this is).\n"
           "Upgrade ruff-onramp, or use a ruff release from before that family was added.\n";
  };
  // The hint for a signal, followed by the command to run by hand. It is expected where ruff died
  // without output and without a word on standard error; the crash halfway through the output,
  // which did leave a message, expects kSignalHint alone.
  const std::string signal_by_hand =
      std::string(kSignalHint) + "To see what ruff does, run it here by hand:\n" + std::string(kCommandByHand);
  // "@DIR" stands for the folder that holds the stand-in ruff.
  const std::string wrapper =
      "a wrapper script named `ruff`, or a `ruff` that prints a banner or a message of its own.\n"
      "The `ruff` that ran, the first on PATH: @DIR/ruff\n"
      "To see what it prints, run it here by hand:\n" +
      std::string(kCommandByHand);
  // Expected when something follows the complete JSON array. It names the `ruff` that ran, because
  // the likely cause is a different program of that name, and the reader needs its path to find
  // it.
  const std::string not_ruff_output =
      "ruff's output holds more than its JSON diagnostics, so something other than ruff wrote into it:\n" + wrapper;
  const std::string panic_advice =
      "Upgrade ruff, or exclude that file from ruff's checks; ruff's developers collect such\n"
      "crashes at https://github.com/astral-sh/ruff/issues\n";
  // The script writes "warning 1" to "warning 100"; the last twenty are 81 to 100, and the line
  // about earlier ones stands before them.
  std::string last_twenty =
      "ruff exited with status 2; the end of what it wrote to standard error:\n"
      "    [... earlier lines left out ...]\n";
  for (int i = 81; i <= 100; ++i) {
    last_twenty += "    warning " + std::to_string(i) + "\n";
  }
  struct Case {
    std::string_view desc;
    std::string script;
    std::string err;
  };
  const Case cases[] = {
      {"a setting ruff cannot read", R"(echo 'error: invalid type: string "x", expected i64' >&2; exit 2)",
       empty_output + "ruff exited with status 2; it wrote to standard error:\n" +
           "    error: invalid type: string \"x\", expected i64\n" + std::string(kSettingsHint)},
      {"an error of its own, at once", "echo 'ruff failed: invalid pyproject.toml' >&2; exit 2",
       empty_output + "ruff exited with status 2; it wrote to standard error:\n" +
           "    ruff failed: invalid pyproject.toml\n" + std::string(kSettingsHint)},
      {"nothing at all", "exit 0", empty_output + "ruff exited with status 0\n" + kRunByHand},
      {"closes its standard output, then exits", "exec 1>&-; exit 0",
       empty_output + "ruff exited with status 0\n" + kRunByHand},
      {"killed at once", "kill -9 $$", empty_output + "ruff was killed by signal 9 (SIGKILL)\n" + signal_by_hand},
      {"a crash with nothing said", "kill -SEGV $$",
       empty_output + "ruff was killed by signal 11 (SIGSEGV)\n" + signal_by_hand},
      {"a crash halfway through the output",
       R"(printf '[{"code": "E501"},\n {"co'; echo 'thread panicked' >&2; kill -SEGV $$)",
       "Could not read json from ruff.: unexpected end of output at line 2 column 6\n"
       "ruff was killed by signal 11 (SIGSEGV); it wrote to standard error:\n"
       "    thread panicked\n" +
           std::string(kSignalHint)},
      {"only the end of a long standard error",
       "i=1; while [ $i -le 100 ]; do echo \"warning $i\" >&2; i=$((i+1)); done; exit 2",
       empty_output + last_twenty + std::string(kSettingsHint)},
      {"terminal controls and ill-formed UTF-8 in standard error",
       R"(printf '\033[1;31merror\033[0m: bad \377 byte\r\n\007bell \302\233 and\ttab\n' >&2; echo '[{"code":"X100"}]')",
       "Could not parse ruff code: 'X100': ParseRuffCodeError\n"
       "ruff exited with status 0; it wrote to standard error:\n"
       "    error: bad \xEF\xBF\xBD byte\n"
       "    \\x07bell \\u009b and\ttab\n" +
           no_family("X100")},
      {"malformed after an unknown code", R"(printf '[{"code": "X100"},\n {"code": 7}]')",
       "Could not read json from ruff.: invalid type: a number, expected a string for field `code` at line 2 "
       "column 11\n"
       "ruff exited with status 0\n"},
      {"a code of no family", R"(echo '[{"code":"B006"},{"code":"X100"}]'; exit 1)",
       "Could not parse ruff code: 'X100': ParseRuffCodeError\nruff exited with status 1\n" + no_family("X100")},
      {"ruff crashed on a file",
       R"(printf '%s\n' '[{"code":"E501"},{"cell":null,"code":"panic","filename":"/home/dev/app.py","message":"Panicked at src/checker.rs:12:5 when checking `app.py`: `index out of bounds`\nrun with RUST_BACKTRACE=1"}]'; exit 2)",
       "Could not parse ruff code: 'panic': ParseRuffCodeError\n"
       "ruff exited with status 2\n"
       "ruff itself crashed while checking `/home/dev/app.py`:\n"
       "that is a bug in ruff, not a problem in your code.\n"
       "ruff's message:\n"
       "    Panicked at src/checker.rs:12:5 when checking `app.py`: `index out of bounds`\n"
       "    run with RUST_BACKTRACE=1\n" +
           panic_advice},
      {"text after the closing bracket", "echo '[]'; echo 'hello from a wrapper'",
       "Could not read json from ruff.: trailing characters after the closing bracket: 'h' at line 2 column 1\n"
       "ruff exited with status 0\n" +
           not_ruff_output},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    // A new folder per case, made before the expected text is finished, because its path is part
    // of that text.
    const TempDir dir;
    const RunResult result = onramp::testing::run_onramp(dir, c.script);
    std::string err = c.err;
    // Puts the real folder in for each marker, 4 being the marker's length. The search starts
    // again from the front every time, so it ends because the path put in does not contain the
    // marker itself.
    for (std::size_t at = err.find("@DIR"); at != std::string::npos; at = err.find("@DIR")) {
      err.replace(at, 4, dir.path().string());
    }
    // Standard output must stay empty even where valid records came before the failure, as with
    // B006 before X100: a fragment is written whole or not at all.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.exit_code, 101);
  }
}

// Standard output sent to a settings file of ruff's in the working folder
// (`ruff-onramp > ruff.toml`): the shell has emptied or made that file, ruff
// would read it as the project's settings, and the fragment would land in it.
// ruff is not run and the file keeps what it holds; a file of any other name,
// or the same name elsewhere, takes the fragment.
TEST(Binary, StandardOutputThatIsRuffsSettingsFails) {
  // Takes the bare name of the settings file, which is what the message shows however the file was
  // reached: the case opened as ./sub/../ruff.toml still expects "ruff.toml".
  const auto emptied = [](std::string_view name) {
    const std::string file(name);
    return "standard output is ruff's settings file: " + file + "\n" + "The shell emptied " + file +
           ", or created it, to take the fragment before ruff-onramp started;\n"
           "ruff reads that file for this project's settings, so ruff was not run. Put the file back as it was:\n"
           "    git checkout -- " +
           file +
           "    (or remove it, if the shell created it)\n"
           "then write the fragment to a file of another name:\n"
           "    ruff-onramp > ruff-fragment.toml\n";
  };
  struct Case {
    std::string_view desc;
    std::string output;  // the file standard output goes to, from the working folder
    int flags;           // how it is opened, as the shell's > or >>
    std::string err;     // empty: the run succeeds and the fragment is in the file
  };
  // What a shell's > does: create the file if it is missing, empty it if not. The constant is also
  // compared with below, to tell which content the file should have after a refused run.
  constexpr int kTruncate = O_WRONLY | O_CREAT | O_TRUNC;
  // Must not be empty: the case that appends proves with it that the file kept its bytes.
  const std::string kept = "[tool.ruff]\nline-length = 100\n";
  // The two cases that succeed are the counterpart of the others. In both, pyproject.toml exists
  // and is a settings file, but standard output is not open on it, so the name of some settings
  // file in the folder is not enough to refuse. The case that appends leaves out O_CREAT because
  // the file has been written before it is opened.
  const Case cases[] = {
      {"pyproject.toml", "pyproject.toml", kTruncate, emptied("pyproject.toml")},
      {"ruff.toml", "ruff.toml", kTruncate, emptied("ruff.toml")},
      {".ruff.toml", ".ruff.toml", kTruncate, emptied(".ruff.toml")},
      {"by another path to it", "./sub/../ruff.toml", kTruncate, emptied("ruff.toml")},
      {"appended to", "pyproject.toml", O_WRONLY | O_APPEND,
       "standard output is ruff's settings file: pyproject.toml\n"
       "Standard output appends to pyproject.toml, which ruff reads for this project's settings; ruff\n"
       "was not run, and the file is as it was. Write the fragment to a file of another name, then\n"
       "merge it into pyproject.toml by hand (the README's \"Merging the fragment\" says how):\n"
       "    ruff-onramp > ruff-fragment.toml\n"},
      {"a file of another name", "ruff-fragment.toml", kTruncate, ""},
      {"a settings file's name in a subfolder", "sub/ruff.toml", kTruncate, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    // The subfolder has to exist before the file is opened: ./sub/../ruff.toml is resolved through
    // it, and sub/ruff.toml is created in it.
    std::filesystem::create_directory(dir.path() / "sub");
    dir.write("pyproject.toml", kept);
    // Opened before the program starts, as a shell would, so a file opened with kTruncate is
    // already empty or new when the program first looks at it. The mode 0644 matters just for the
    // flags that create.
    const int fd = ::open((dir.path() / c.output).c_str(), c.flags, 0644);
    // An ASSERT, since without the descriptor the run below would test something else.
    ASSERT_GE(fd, 0);
    const RunResult result = onramp::testing::run_onramp(dir, R"(touch ran; echo '[{"code":"B006"}]')", {}, fd);
    ::close(fd);
    // On success the fragment is read back from the file, since that is where standard output
    // went. The `continue` skips the checks that are for refused runs.
    if (c.err.empty()) {
      EXPECT_EQ(onramp::testing::read_file(dir.path() / c.output), fragment(family_line("B", "flake8-bugbear-b")));
      EXPECT_EQ(result.exit_code, 0);
      continue;
    }
    EXPECT_EQ(result.err, c.err);
    // No `ran` means the refusal came before ruff was started. The file itself then holds nothing
    // if the test's own open emptied it, or the text from before if it was opened for appending:
    // the program added nothing in either case.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ran"));
    EXPECT_EQ(onramp::testing::read_file(dir.path() / c.output), c.flags == kTruncate ? "" : kept);
    EXPECT_EQ(result.exit_code, 101);
  }
}

// ruff cannot be started: the fixed line, then what is wrong with the `ruff`
// on PATH, or where the project's own ruff is when none is on PATH.
TEST(Binary, RuffCannotBeStarted) {
  namespace fs = std::filesystem;
  // The first line depends on the system error alone; what follows it comes from looking at the
  // file. Several causes share each of these two lines, so the cases differ mainly in their second
  // part.
  const std::string not_found = "failed to execute process: No such file or directory (os error 2, NotFound)\n";
  const std::string denied = "failed to execute process: Permission denied (os error 13, PermissionDenied)\n";
  struct Case {
    std::string_view desc;
    // Prepares both folders before the program starts: `project` becomes its working folder, `bin`
    // the one on PATH. A case that needs just one of them leaves the other parameter unnamed.
    std::function<void(const fs::path& project, const fs::path& bin)> set_up;
    std::string err;                               // "@BIN" stands for the folder on PATH
    std::vector<std::string_view> path_folders{};  // PATH, when not that folder alone: these in it
  };
  using onramp::testing::StandIn;
  using onramp::testing::write_stand_in;
  // Each case sets up one reason why a start fails and expects the advice for exactly that reason.
  // Several end in the same system error: a missing ruff, a dangling link and a script whose
  // interpreter is gone all give error 2, and just the words after the first line tell them apart.
  const Case cases[] = {
      {"none anywhere", [](const fs::path&, const fs::path&) {},
       not_found + "ruff-onramp runs `ruff` from PATH; is ruff installed? https://docs.astral.sh/ruff/installation/\n"},
      {"only in the project's .venv",
       [](const fs::path& project, const fs::path&) { write_stand_in(project / ".venv/bin", "echo '[]'"); },
       not_found + "ruff is not on PATH, but this project has one in .venv/bin/ruff.\n" +
           "Activate that environment (. .venv/bin/activate) and run ruff-onramp again, or run: "
           "PATH=\"$PWD/.venv/bin:$PATH\" ruff-onramp\n"},
      {"only in the project's venv",
       [](const fs::path& project, const fs::path&) { write_stand_in(project / "venv/bin", "echo '[]'"); },
       not_found + "ruff is not on PATH, but this project has one in venv/bin/ruff.\n" +
           "Activate that environment (. venv/bin/activate) and run ruff-onramp again, or run: "
           "PATH=\"$PWD/venv/bin:$PATH\" ruff-onramp\n"},
      {"a dangling link",
       [](const fs::path&, const fs::path& bin) { fs::create_symlink("/nowhere/ruff", bin / "ruff"); },
       not_found + "@BIN/ruff is a symbolic link to /nowhere/ruff, which does not exist.\n" +
           "Reinstall ruff, or remove the link.\n"},
      {"a script whose interpreter is gone",
       [](const fs::path&, const fs::path& bin) {
         // NoShebang because the text brings its own first line. That line has an argument behind
         // the interpreter, and the message must name /nowhere/python3.9 without the -E.
         write_stand_in(bin, "#!/nowhere/python3.9 -E\nimport ruff", StandIn::NoShebang);
       },
       not_found + "@BIN/ruff is a script for the interpreter /nowhere/python3.9, which does not exist.\n" +
           "Was its virtual environment made with a Python that is gone? Recreate the environment, or reinstall "
           "ruff.\n"},
      {"not executable",
       [](const fs::path&, const fs::path& bin) { write_stand_in(bin, "echo '[]'", StandIn::NotExecutable); },
       denied + "@BIN/ruff is not executable: make it so (chmod +x @BIN/ruff), or reinstall ruff.\n"},
      {"a directory", [](const fs::path&, const fs::path& bin) { fs::create_directory(bin / "ruff"); },
       denied + "@BIN/ruff is a directory, not a program.\n"},
      {"a script whose interpreter is there but no program: the system refuses it",
       [](const fs::path&, const fs::path& bin) {
         // Writes python/ruff as a file that exists but may not be executed. The script on the
         // next line names it as interpreter, so the advice about a missing interpreter does not
         // fit and the general one is expected, though the script itself is executable.
         write_stand_in(bin / "python", "print('not a program')", StandIn::NotExecutable);
         write_stand_in(bin, "#!" + (bin / "python/ruff").string() + "\nimport ruff", StandIn::NoShebang);
       },
       denied + "@BIN/ruff is the `ruff` on PATH (`command -v ruff` names it), and the system would not start it.\n"
                "Run `ruff --version` here to see whether it starts at all; if it does not, reinstall ruff.\n"},
      {"a link that leads back to itself",
       [](const fs::path&, const fs::path& bin) { fs::create_symlink("ruff", bin / "ruff"); },
       "failed to execute process: Too many levels of symbolic links (os error 40, FilesystemLoop)\n"
       "@BIN/ruff is a symbolic link to ruff, and its links lead round in a loop, never to a file.\n"
       "Reinstall ruff, or remove the link.\n"},
      {"a script whose interpreter is gone before a working ruff: bash stops at it, `command -v` names it",
       [](const fs::path&, const fs::path& bin) {
         // The first folder decides: its script is executable, so the search ends there although
         // its interpreter is missing. The working ruff in the second folder must not be used
         // instead, or the program would run a different ruff from the one a shell picks.
         write_stand_in(bin / "a", "#!/nowhere/python3\nimport ruff", StandIn::NoShebang);
         write_stand_in(bin / "b", "echo '[]'");
       },
       not_found + "@BIN/a/ruff is a script for the interpreter /nowhere/python3, which does not exist.\n" +
           "Was its virtual environment made with a Python that is gone? Recreate the environment, or reinstall "
           "ruff.\n",
       {"a", "b"}},
      {"a loop of links, then a file that is not executable: a shell's complaint is of the file",
       [](const fs::path&, const fs::path& bin) {
         fs::create_directories(bin / "a");
         fs::create_symlink("ruff", bin / "a/ruff");
         write_stand_in(bin / "b", "echo '[]'", StandIn::NotExecutable);
       },
       denied + "@BIN/b/ruff is not executable: make it so (chmod +x @BIN/b/ruff), or reinstall ruff.\n",
       {"a", "b"}},
      {"not a program",
       [](const fs::path&, const fs::path& bin) { write_stand_in(bin, "echo '[]'", StandIn::NoShebang); },
       "failed to execute process: Exec format error (os error 8, Uncategorized)\n"
       "@BIN/ruff is not a program: neither a binary for this machine nor a script that starts with #!.\n"
       "Reinstall ruff.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    // Two separate folders, so that a .venv put into the project is not on PATH and the program
    // has to find it by looking.
    const TempDir project;
    const TempDir bin;
    c.set_up(project.path(), bin.path());
    // With no `path_folders` PATH is the test's folder alone. Otherwise it starts empty and the
    // loop joins the named subfolders in order: {"a", "b"} becomes the full path of a, a colon,
    // and the full path of b.
    std::string path = c.path_folders.empty() ? bin.path().string() : "";
    for (const std::string_view folder : c.path_folders) {
      path.append(path.empty() ? "" : ":").append((bin.path() / folder).string());
    }
    // The last argument is the PATH for this run. The case with no ruff anywhere depends on that:
    // a ruff installed on the machine must not be found.
    const RunResult result = onramp::testing::run_program({RUFF_ONRAMP_BINARY}, project.path(), path);
    std::string err = c.err;
    // Repeats until no marker is left, since a message can name the file twice, as the one about
    // chmod does.
    for (std::size_t at = err.find("@BIN"); at != std::string::npos; at = err.find("@BIN")) {
      err.replace(at, 4, bin.path().string());
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.exit_code, 101);
  }
}

// A `ruff` that a running install still writes cannot be started ("Text file
// busy"); the message names it and says to wait. The test holds it open for
// writing, as the install would.
TEST(Binary, RuffCannotBeStartedWhileItIsWritten) {
  const TempDir project;
  const TempDir bin;
  const std::filesystem::path ruff = bin.write_stand_in("echo '[]'");
  // O_APPEND without O_TRUNC leaves the script whole, so being open for writing is the one thing
  // wrong with it. O_CLOEXEC keeps the descriptor out of the programs started from here; the test
  // process alone holds the file.
  const int writing = ::open(ruff.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(writing, 0);
  const RunResult result = onramp::testing::run_program({RUFF_ONRAMP_BINARY}, project.path(), bin.path().string());
  ::close(writing);
  EXPECT_EQ(result.out, "");
  // The full path stands at the start of the second line, and the advice is to wait, not to
  // reinstall as for other start failures: the file will be usable once the writer has finished.
  EXPECT_EQ(result.err, "failed to execute process: Text file busy (os error 26, ExecutableFileBusy)\n" +
                            ruff.string() +
                            " is being written at this moment (is an install or upgrade of ruff still running?),\n"
                            "and the system runs no file while it is written. Wait until that has finished, then run "
                            "ruff-onramp again.\n");
  EXPECT_EQ(result.exit_code, 101);
}

// The names a start failure shows come from the file system, where anyone
// can put terminal controls or a line feed into them: a link's target, a
// script's interpreter, a PATH entry. They are shown as every other text of
// others is, with the controls made visible and the styling dropped, so
// that none retitles the terminal, clears it, or forges a line.
TEST(Binary, StartFailuresShowNamesFromTheFileSystemSafely) {
  namespace fs = std::filesystem;
  using onramp::testing::StandIn;
  using onramp::testing::write_stand_in;
  struct Case {
    std::string_view desc;
    std::string_view folder;  // the folder on PATH, under the test's own
    std::function<void(const fs::path& folder)> set_up;
    std::string err;  // "@BIN" stands for the test's folder
  };
  // Two treatments show in the first case: the sequence that sets a title stays in the text with
  // its control bytes spelled out as \x1b and \x07, while the one that clears the screen, ESC [2J,
  // disappears. In the last case the line feed becomes \x0a, so the message keeps its number of
  // lines. Backslashes are doubled here because the visible text has a real backslash.
  const Case cases[] = {
      {"a link's target", "bin",
       [](const fs::path& folder) { fs::create_symlink("/nowhere/\033]0;owned\a\033[2J/ruff", folder / "ruff"); },
       "failed to execute process: No such file or directory (os error 2, NotFound)\n"
       "@BIN/bin/ruff is a symbolic link to /nowhere/\\x1b]0;owned\\x07/ruff, which does not exist.\n"
       "Reinstall ruff, or remove the link.\n"},
      {"a script's interpreter", "bin",
       [](const fs::path& folder) {
         // The controls sit in the middle of the interpreter's path and hold no space or line
         // feed, either of which would end the name early.
         write_stand_in(folder, "#!/nowhere/\033]0;owned\a/python3\nimport ruff", StandIn::NoShebang);
       },
       "failed to execute process: No such file or directory (os error 2, NotFound)\n"
       "@BIN/bin/ruff is a script for the interpreter /nowhere/\\x1b]0;owned\\x07/python3, which does not exist.\n"
       "Was its virtual environment made with a Python that is gone? Recreate the environment, or reinstall "
       "ruff.\n"},
      {"a PATH entry with a line feed and a control", "b\nin\033]0;owned\a",
       [](const fs::path& folder) { write_stand_in(folder, "echo '[]'", StandIn::NotExecutable); },
       "failed to execute process: Permission denied (os error 13, PermissionDenied)\n"
       "@BIN/b\\x0ain\\x1b]0;owned\\x07/ruff is not executable: make it so (chmod +x "
       "@BIN/b\\x0ain\\x1b]0;owned\\x07/ruff), or reinstall ruff.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir project;
    const TempDir bins;
    // The odd name in the last case has no slash and no colon, so it is one folder and one entry
    // of PATH.
    const fs::path folder = bins.path() / c.folder;
    fs::create_directories(folder);
    c.set_up(folder);
    // The folder is passed on as it is, raw control bytes included; making them visible is left
    // entirely to the program.
    const RunResult result = onramp::testing::run_program({RUFF_ONRAMP_BINARY}, project.path(), folder.string());
    std::string err = c.err;
    for (std::size_t at = err.find("@BIN"); at != std::string::npos; at = err.find("@BIN")) {
      // Just the test's own folder is filled in. The part of the name that holds controls is
      // already written in its visible form in the expected text.
      err.replace(at, 4, bins.path().string());
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.exit_code, 101);
  }
}

// Of several `ruff` on PATH, the one that runs is the one bash and dash run
// and `command -v ruff` names (the README says so): past a loop of links, a
// dangling link, a directory and a file that is not executable, and in the
// current folder for an empty entry. Each working stand-in writes its
// folder's name into the project, where each of the three runs it.
TEST(Binary, RunsTheRuffAShellRuns) {
  namespace fs = std::filesystem;
  using onramp::testing::StandIn;
  using onramp::testing::write_stand_in;
  using SetUp = std::function<void(const fs::path& folder)>;
  const auto working = [](std::string_view name) {
    return
        [name](const fs::path& folder) { write_stand_in(folder, "echo " + std::string(name) + " > ran; echo '[]'"); };
  };
  const SetUp loop = [](const fs::path& folder) { fs::create_symlink("ruff", folder / "ruff"); };
  // Both names exist, and each leads to the other, so a check that looks for a link naming itself
  // would miss this loop.
  const SetUp two_link_loop = [](const fs::path& folder) {
    fs::create_symlink("ruff2", folder / "ruff");
    fs::create_symlink("ruff", folder / "ruff2");
  };
  const SetUp dangling = [](const fs::path& folder) { fs::create_symlink("/nowhere/ruff", folder / "ruff"); };
  const SetUp directory = [](const fs::path& folder) { fs::create_directory(folder / "ruff"); };
  const SetUp not_executable = [](const fs::path& folder) {
    write_stand_in(folder, "echo '[]'", StandIn::NotExecutable);
  };
  // One entry of PATH and what is put into its folder, in the order of the search.
  struct Entry {
    std::string_view folder;  // under the test's folder; empty: an empty entry, the project itself
    SetUp set_up;
  };
  struct Case {
    std::string_view desc;
    std::vector<Entry> entries;
    std::string_view ran;  // the name the ruff that runs writes
  };
  const Case cases[] = {
      {"a link to itself first", {{"a", loop}, {"b", working("b")}}, "b"},
      {"two links to each other first", {{"a", two_link_loop}, {"b", working("b")}}, "b"},
      {"a dangling link first", {{"a", dangling}, {"b", working("b")}}, "b"},
      {"a directory first", {{"a", directory}, {"b", working("b")}}, "b"},
      {"a file that is not executable first", {{"a", not_executable}, {"b", working("b")}}, "b"},
      {"all of them first",
       {{"a", loop}, {"b", dangling}, {"c", directory}, {"d", not_executable}, {"e", working("e")}},
       "e"},
      {"the first of two working ones", {{"a", working("a")}, {"b", working("b")}}, "a"},
      {"an empty entry is the current folder", {{"a", loop}, {"", working("project")}, {"b", working("b")}}, "project"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir project;
    const TempDir bins;
    std::string path;
    std::string expected_path;
    for (const Entry& entry : c.entries) {
      const fs::path folder = entry.folder.empty() ? project.path() : bins.path() / entry.folder;
      fs::create_directories(folder);
      entry.set_up(folder);
      // The colon depends on the entry's place in the list, not on whether `path` is still empty:
      // an empty entry adds no text, yet its colon is what makes it an entry. The last case gives
      // the folder a, two colons in a row, then the folder b.
      path.append(&entry == &c.entries.front() ? "" : ":").append(entry.folder.empty() ? "" : folder.string());
    }
    // The same project and PATH serve the program, both shells and `command -v`, so any difference
    // in the results comes from how each of them searches.
    const RunResult onramp = onramp::testing::run_program({RUFF_ONRAMP_BINARY}, project.path(), path);
    EXPECT_EQ(onramp.exit_code, 0) << onramp.err;
    // The line feed is the one `echo` adds to the name.
    EXPECT_EQ(onramp::testing::read_file(project.path() / "ran"), std::string(c.ran) + "\n") << "ruff-onramp";
    for (const std::string_view shell : {"/bin/bash", "/bin/dash"}) {
      // Removed before each shell runs; otherwise the name left by the run before would pass for
      // this one's.
      fs::remove(project.path() / "ran");
      const RunResult by_shell =
          onramp::testing::run_program({std::string(shell), "-c", "ruff > /dev/null"}, project.path(), path);
      EXPECT_EQ(onramp::testing::read_file(project.path() / "ran"), std::string(c.ran) + "\n") << shell;
    }
    // For an empty entry bash names the file relative to the working folder, as ./ruff, so the
    // expected folder is "." and not the project's full path.
    const std::string ran_folder = c.ran == "project" ? "." : (bins.path() / c.ran).string();
    // Asks bash just for the name, without running anything. This ties the file that ran to the
    // one a user is told about when asking the shell which ruff it is.
    const RunResult named = onramp::testing::run_program({"/bin/bash", "-c", "command -v ruff"}, project.path(), path);
    EXPECT_EQ(named.out, ran_folder + "/ruff\n");
  }
}

}  // namespace
}  // namespace onramp
