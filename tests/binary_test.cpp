// The built program end to end, with a stand-in `ruff` on PATH: exact
// standard output, standard error and exit status.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support.hpp"

namespace onramp {
namespace {

using onramp::testing::kFragmentHeader;
using onramp::testing::kSummaryClosing;
using onramp::testing::RunResult;
using onramp::testing::TempDir;

// Runs the program in a folder whose only `ruff` prints `ruff_stdout`.
RunResult run_onramp(std::string_view ruff_stdout, const std::vector<std::string>& args = {}, int stdout_fd = -1) {
  const TempDir dir;
  dir.write("ruff-output.json", ruff_stdout);
  dir.write_stand_in("cat ruff-output.json");
  std::vector<std::string> argv = {RUFF_ONRAMP_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return onramp::testing::run_program(argv, dir.path(), dir.path().string() + ":/usr/bin:/bin", stdout_fd);
}

// An output of `n` records, all with `code`.
std::string records_of(std::string_view code, int n) {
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
  const std::string b = "  \"B\",       # https://docs.astral.sh/ruff/rules/#flake8-bugbear-b\n";
  const Case cases[] = {
      {"no problems", "[]", {}, "", "This project has no problems, given the above ruleset is in place.\n"},
      {"only syntax errors",
       R"([{"code": "invalid-syntax"}])",
       {},
       "",
       "This project has no problems, given the above ruleset is in place.\n"},
      {"families in catalogue order, not alphabetical or output order",
       R"([{"code":"D100"},{"code":"E501"},{"code":"B006"},{"code":"D101"}])",
       {},
       b + "  \"E\",       # https://docs.astral.sh/ruff/rules/#error-e\n" +
           "  \"D\",       # https://docs.astral.sh/ruff/rules/#pydocstyle-d\n",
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
       "  \"ASYNC\",   # https://docs.astral.sh/ruff/rules/#flake8-async-async\n"
       "  \"COM\",     # https://docs.astral.sh/ruff/rules/#flake8-commas-com\n"
       "  \"PLR\",     # https://docs.astral.sh/ruff/rules/#refactor-plr\n",
       "This project has 3 problems, which can be postponed by the above ruleset.\n"},
      {"arguments change nothing",
       "[]",
       {"--help", "-v", "extra"},
       "",
       "This project has no problems, given the above ruleset is in place.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const RunResult result = run_onramp(c.ruff_stdout, c.args);
    EXPECT_EQ(result.out, std::string(kFragmentHeader) + c.family_lines + "]\n");
    EXPECT_EQ(result.err, c.summary + std::string(kSummaryClosing));
    EXPECT_EQ(result.exit_code, 0);
  }
}

TEST(Binary, FailuresLeaveStdoutEmptyAndExit101) {
  struct Case {
    std::string_view desc;
    std::string ruff_stdout;
    std::string err;
  };
  const Case cases[] = {
      {"empty output", "",
       "Could not read json from ruff.: empty output, expected an array of diagnostics at line 1 column 1\n"},
      {"malformed after an unknown code", "[{\"code\": \"X100\"},\n {\"code\": null}]",
       "Could not read json from ruff.: invalid type: null, expected a string for field `code` at line 2 column 14\n"},
      {"a code of no family", R"([{"code":"B006"},{"code":"X100"}])",
       "Could not parse ruff code: 'X100': ParseRuffCodeError\n"},
      {"ill-formed UTF-8 in a code", "[{\"code\":\"B\xFF\"}]",
       "Could not parse ruff code: 'B\xEF\xBF\xBD': ParseRuffCodeError\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const RunResult result = run_onramp(c.ruff_stdout);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 101);
  }
}

TEST(Binary, RuffMissingFromPath) {
  const TempDir empty;
  const RunResult result = onramp::testing::run_program({RUFF_ONRAMP_BINARY}, empty.path(), empty.path().string());
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "failed to execute process: No such file or directory (os error 2, NotFound)\n"
            "ruff-onramp runs `ruff` from PATH; is ruff installed? https://docs.astral.sh/ruff/installation/\n");
  EXPECT_EQ(result.exit_code, 101);
}

TEST(Binary, StdoutToAPipeWithNoReader) {
  std::array<int, 2> fds{};
  ASSERT_EQ(::pipe(fds.data()), 0);
  ::close(fds[0]);
  const RunResult result = run_onramp(R"([{"code": "B006"}])", {}, fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(result.err, "failed printing to stdout: Broken pipe (os error 32, BrokenPipe)\n");
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.signal, 0) << "a broken pipe must not kill the program";
}

TEST(Binary, StdoutToAFullDevice) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const RunResult result = run_onramp("[]", {}, full);
  ::close(full);
  EXPECT_EQ(result.err, "failed printing to stdout: No space left on device (os error 28, StorageFull)\n");
  EXPECT_EQ(result.exit_code, 101);
}

}  // namespace
}  // namespace onramp
