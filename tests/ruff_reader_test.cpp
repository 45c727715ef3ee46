// The reader against stand-in `ruff` scripts on a temporary PATH: how ruff is
// started, what it is given, and each way a run of it can go wrong (told by
// the failure's first line, as messages/ words it).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "messages/failure_message.hpp"
#include "ruff_reader/ruff_reader.hpp"
#include "support.hpp"

namespace onramp {
namespace {

using onramp::testing::path_with_tools;
using onramp::testing::read_file;
using onramp::testing::ScopedPath;
using onramp::testing::StandIn;
using onramp::testing::TempDir;

TEST(ReadRuffFindings, StartsRuffWithTheFixedCommandLine) {
  const TempDir dir;
  // The script writes one argument to a line, so the expected text below also checks their order
  // and that none is split or joined.
  dir.write_stand_in(R"(printf '%s\n' "$@" > args
echo '[{"code": "B006"}]')");
  // Declared after the folder, so it is destroyed first: PATH is put back before the folder it
  // names is removed.
  const ScopedPath path(path_with_tools(dir));
  const std::string cwd = std::filesystem::current_path().string();
  // The script writes to the relative name "args", which lands in the temporary folder only if the
  // child starts there.
  std::filesystem::current_path(dir.path());
  const auto findings = collect_ruff_findings();
  // Put back before the first assertion, since a failing ASSERT leaves the test at once, and
  // before the folder is removed.
  std::filesystem::current_path(cwd);

  ASSERT_TRUE(findings.has_value()) << failure_message(findings.error()).doing;
  EXPECT_EQ(findings->problem_count, 1U);
  EXPECT_EQ(read_file(dir.path() / "args"),
            "check\n--select\nALL\n--ignore\nCOM812\n--ignore\nD203\n--ignore\nD212\n--no-fix\n--no-fix-only\n"
            "--output-format\njson\n");
}

// With RUFF_OUTPUT_FILE set, ruff writes its diagnostics into that file and
// nothing onto the pipe. ruff is started without that one variable, and the
// command the hints give for running ruff by hand says so.
TEST(ReadRuffFindings, StartsRuffWithoutRuffOutputFile) {
  const TempDir dir;
  const ScopedPath path(path_with_tools(dir));
  ::setenv("RUFF_OUTPUT_FILE", "out.json", 1);
  ::setenv("RUFF_OUTPUT_FILE_NOT", "kept", 1);
  dir.write_stand_in("env > " + (dir.path() / "env").string() + "\necho '[]'");
  // Only the outcome is kept here. It is asserted after both variables are unset, so a failure
  // cannot leave them to later tests.
  const bool read = collect_ruff_findings().has_value();
  dir.write_stand_in("exit 0");
  const auto nothing = collect_ruff_findings();
  ::unsetenv("RUFF_OUTPUT_FILE");
  ::unsetenv("RUFF_OUTPUT_FILE_NOT");

  EXPECT_TRUE(read);
  const std::string env = read_file(dir.path() / "env");
  // The "=" matters: without it the search would also find RUFF_OUTPUT_FILE_NOT, which has to
  // reach ruff. Together the two checks show that the whole name is compared and not just its
  // start.
  EXPECT_EQ(env.find("RUFF_OUTPUT_FILE="), std::string::npos) << env;
  EXPECT_NE(env.find("RUFF_OUTPUT_FILE_NOT=kept\n"), std::string::npos) << env;
  EXPECT_NE(env.find("PATH=" + path_with_tools(dir) + "\n"), std::string::npos) << env;
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(failure_message(nothing.error()).notes.back(),
            "    env -u RUFF_OUTPUT_FILE ruff check --select ALL --ignore COM812 --ignore D203 --ignore D212 "
            "--no-fix --no-fix-only --output-format json");
}

// Descriptors the test process itself inherited without close-on-exec; the
// child may see those, and nothing else of ours.
std::set<int> inherited_descriptors() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    const int flags = ::fcntl(fd, F_GETFD);
    // Descriptors 0 to 2 are left out because the test looks at standard input separately. A
    // negative result from fcntl means the flags could not be read, so that entry is skipped.
    if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) {
      fds.insert(fd);
    }
  }
  return fds;
}

TEST(ReadRuffFindings, ChildGetsDevNullAsInputAndNoOtherDescriptorOfOurs) {
  const TempDir dir;
  // ls and grep look at their own /proc/self, which shows what the script was given because they
  // inherit its descriptors. The output paths are absolute, as this test does not change the
  // working folder.
  dir.write_stand_in("ls -l /proc/self/fd > " + (dir.path() / "fds").string() + "\n" +
                     "grep flags /proc/self/fdinfo/0 > " + (dir.path() / "stdin-flags").string() + "\n" + "echo '[]'");
  const ScopedPath path(path_with_tools(dir));
  // Taken before the run, so that a descriptor the reader opens for itself is not mistaken for an
  // inherited one.
  const std::set<int> inherited = inherited_descriptors();
  ASSERT_TRUE(collect_ruff_findings().has_value());

  std::istringstream listing(read_file(dir.path() / "fds"));
  std::string line;
  std::vector<std::string> stray;
  bool stdin_is_null = false;
  while (std::getline(listing, line)) {
    // Only lines for links have an arrow; the "total" line that ls prints first is skipped.
    const auto arrow = line.find(" -> ");
    if (arrow == std::string::npos) {
      continue;
    }
    const std::string target = line.substr(arrow + 4);
    const std::string head = line.substr(0, arrow);
    // The number is the last word before the arrow: from "... 12:00 5 -> pipe:[9]" the head ends
    // in " 5", which gives 5.
    const int fd = std::stoi(head.substr(head.rfind(' ') + 1));
    if (fd == 0) {
      stdin_is_null = target == "/dev/null";
    } else if (fd > 2 && !inherited.contains(fd) && target.find("/proc/") == std::string::npos) {
      stray.push_back(line);  // /proc/... is ls's own listing of the folder
    }
  }
  EXPECT_TRUE(stdin_is_null);
  EXPECT_TRUE(stray.empty()) << ::testing::PrintToString(stray);
  const std::string flags = read_file(dir.path() / "stdin-flags");
  // Without this stop, an empty text would make the substr below throw, as no digit would be
  // found.
  ASSERT_FALSE(flags.empty());
  // The kernel prints the flags in octal after a label. "flags: 0100000" is read from its first
  // digit in base 8, and the mask keeps only the access mode, here 0, which is O_RDONLY.
  EXPECT_EQ(std::stoi(flags.substr(flags.find_first_of("01234567")), nullptr, 8) & O_ACCMODE, O_RDONLY);
}

TEST(ReadRuffFindings, EachWayARunCanGo) {
  struct Case {
    std::string_view desc;
    std::string script;      // empty: no ruff on PATH at all
    std::string_view doing;  // empty: the run succeeds
    // Looked for anywhere in the description, so a case can give just the part that matters, such
    // as "(os error 8, " without the name after it.
    std::string_view description_has;
    // Compared only when the run succeeds. Repeated codes count each time: two E501 entries give
    // 2.
    std::size_t count = 0;
    StandIn kind = StandIn::Script;
  };
  const Case cases[] = {
      {"non-zero exit and stderr noise are ignored",
       R"(echo 'error: something went wrong' >&2; echo '[{"code":"E501"},{"code":"E501"}]'; exit 1)", "", "", 2},
      {"megabytes of stderr before stdout", R"(head -c 5000000 /dev/zero | tr '\0' x >&2; echo '[{"code":"B006"}]')",
       "", "", 1},
      {"megabytes of stdout while stderr is written too",
       R"(i=0; printf '['; while [ $i -lt 20000 ]; do printf '{"code":"D100","message":"%0200d"},' 0; echo warn >&2; i=$((i+1)); done; echo '["D101"]]')",
       "", "", 20001},
      {"killed by a signal after a complete output", R"(echo '[["B006"]]'; kill -9 $$)", "", "", 1},
      {"ruff missing from PATH", "", "failed to execute process", "(os error 2, NotFound)"},
      {"ruff not executable", "echo '[]'", "failed to execute process", "(os error 13, PermissionDenied)", 0,
       StandIn::NotExecutable},
      {"ruff not a program", "echo '[]'", "failed to execute process", "(os error 8, ", 0, StandIn::NoShebang},
      {"empty output, whatever stderr and status say", R"(echo 'ruff: bad config' >&2; exit 2)",
       "Could not read json from ruff.", "empty output"},
      {"killed by a signal halfway", R"(echo '[{"code":"B006"},'; kill -9 $$)", "Could not read json from ruff.",
       "unexpected end of output at line 2 column 1"},
      {"a code of no family", R"(echo '[{"code":"B006"},{"code":"X100"}]')", "Could not parse ruff code: 'X100'",
       "ParseRuffCodeError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    if (!c.script.empty()) {
      dir.write_stand_in(c.script, c.kind);
    }
    // Without a script, PATH holds nothing but the empty folder.
    const ScopedPath path(c.script.empty() ? dir.path().string() : path_with_tools(dir));
    const auto findings = collect_ruff_findings();
    if (c.doing.empty()) {
      // The count is read through findings below, which needs a value. A failed ASSERT ends the
      // whole test, so later cases do not run.
      ASSERT_TRUE(findings.has_value()) << failure_message(findings.error()).doing;
      EXPECT_EQ(findings->problem_count, c.count);
    } else {
      ASSERT_FALSE(findings.has_value());
      const FailureMessage message = failure_message(findings.error());
      EXPECT_EQ(message.doing, c.doing);
      EXPECT_NE(message.description.find(c.description_has), std::string::npos) << message.description;
    }
  }
}

}  // namespace
}  // namespace onramp
