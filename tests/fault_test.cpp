// The built program end to end when things around it go wrong: a ruff that
// closes its output early or leaves a child behind holding the pipe, an
// output of more than a gigabyte, a standard output that cannot take the
// fragment (a pipe with no reader, a full disk, a file size limit), and a
// start with standard descriptors closed, SIGCHLD ignored, no /dev/null or no
// PATH. Exact standard output, standard error and exit status, as a user sees
// them; what each failure of ruff's own says is in binary_test.cpp.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/linter.hpp"
#include "report.hpp"
#include "support.hpp"

namespace onramp {
namespace {

using onramp::testing::family_line;
using onramp::testing::fragment;
using onramp::testing::kEmptyOutput;
using onramp::testing::kRunByHand;
using onramp::testing::kSummaryClosing;
using onramp::testing::path_with_tools;
using onramp::testing::read_file;
using onramp::testing::run_onramp;
using onramp::testing::RunResult;
using onramp::testing::TempDir;

constexpr std::string_view kNoProblems = "This project has no problems, given the above ruleset is in place.\n";
const std::string kBLine = family_line("B", "flake8-bugbear-b");
const std::string kELine = family_line("E", "error-e");

std::string summary(std::size_t problems) {
  return "This project has " + std::to_string(problems) + " problems, which can be postponed by the above ruleset.\n" +
         std::string(kSummaryClosing);
}

// ruff's output with a code of every family: its fragment, of 63 family
// lines, takes about 4.5 kB.
std::string all_families_output() {
  std::string output = "[";
  for (const Linter linter : LinterIter()) {
    output.append(output.size() > 1 ? "," : "").append("[\"").append(display_form(linter)).append("100\"]");
  }
  return output + "]";
}

struct Expected {
  std::string out;
  std::string err;
  int exit_code;
};

void expect_run(const RunResult& result, const Expected& expected) {
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(result.exit_code, expected.exit_code);
  EXPECT_EQ(result.signal, 0);
}

// ruff has closed its standard output but still writes more to standard
// error than a pipe holds, even one enlarged to the usual 1 MiB maximum: the
// tool must go on draining it, and judge the output it got once both pipes
// are at their end. Of its one long line of standard error only the end is shown.
TEST(Fault, RuffClosesStdoutEarlyAndGoesOnWritingStderr) {
  struct Case {
    std::string_view desc;
    std::string_view before_closing;
    Expected expected;
  };
  const Case cases[] = {
      {"after a complete output",
       R"([{"code":"B006"}])",
       {fragment(kBLine),
        summary(1) +
            "The findings above stand; the end of what ruff also wrote to standard error:\n"
            "    [... earlier lines left out ...]\n"
            "    " +
            std::string(400 - 13, 'w') + "still running\n",
        0}},
      {"halfway through the output",
       R"([{"code":"B006"},)",
       {"",
        "Could not read json from ruff.: unexpected end of output at line 1 column 18\n"
        "ruff exited with status 0; the end of what it wrote to standard error:\n"
        "    [... earlier lines left out ...]\n"
        "    " +
            std::string(400 - 13, 'w') + "still running\n",
        101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    const std::string script = "printf '%s' '" + std::string(c.before_closing) +
                               "'\n"
                               "exec 1>&-\n"
                               "head -c 4000000 /dev/zero | tr '\\0' w >&2\n"
                               "echo 'still running' >&2\n";
    expect_run(run_onramp(dir, script), c.expected);
  }
}

// ruff exits while a child of its own still holds a pipe; the tool must read
// on until that child closes it too, and then finish. The child waits until
// ruff has exited (is a zombie, or gone) before it writes.
TEST(Fault, ABackgroundChildOfRuffHoldsThePipeAfterRuffExits) {
  const std::string wait_for_ruff_to_exit =
      "while [ -e /proc/$$ ] && [ \"$(cut -d' ' -f3 /proc/$$/stat)\" != Z ]; do sleep 0.01; done";
  struct Case {
    std::string_view desc;
    std::string script;
    Expected expected;
  };
  const Case cases[] = {
      {"the child writes the rest of the output",
       "printf '[{\"code\":\"B006\"}'\n( " + wait_for_ruff_to_exit + "; printf ',{\"code\":\"E501\"}]' ) &\nexit 1",
       {fragment(kBLine + kELine), summary(2), 0}},
      {"the child holds only standard error and writes to it",
       "echo '[]'\n( exec >/dev/null; " + wait_for_ruff_to_exit + "; echo 'late warning' >&2 ) &\nexit 0",
       {fragment(""),
        std::string(kNoProblems) + std::string(kSummaryClosing) +
            "The findings above stand; ruff also wrote to standard error:\n    late warning\n",
        0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    expect_run(run_onramp(dir, c.script), c.expected);
  }
}

// More than a gigabyte, generated as it is read: 63,161,284 records of 17
// bytes ("{"code":"B006"},\n") and a last one. The tool reads it as it
// streams, so its memory stays far below the output's size.
TEST(Fault, AnOutputOfMoreThanAGigabyte) {
  constexpr long kRecords = 63161284;
  constexpr long kRecordBytes = 17;
  static_assert(kRecords * kRecordBytes > (1L << 30));
  const TempDir dir;
  const std::string script = "printf '['\nyes '{\"code\":\"B006\"},' | head -c " +
                             std::to_string(kRecords * kRecordBytes) + "\nprintf '{\"code\":\"E501\"}]'";
  expect_run(run_onramp(dir, script), {fragment(kBLine + kELine), summary(kRecords + 1), 0});

  rusage usage{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  constexpr long kMaxResidentKiB = 256L * 1024;
  EXPECT_LT(usage.ru_maxrss, kMaxResidentKiB) << "the largest child's peak memory, in KiB";
}

// Standard output is a pipe whose reader has gone, or a device that is always
// full. The run fails with its message; a broken pipe does not kill it.
TEST(Fault, StdoutCannotBeWritten) {
  struct Case {
    std::string_view desc;
    std::function<int()> open_stdout;  // a descriptor for the test to close after the run; -1 on failure
    std::string_view ruff_stdout;
    std::string_view err;
  };
  const Case cases[] = {
      {"a pipe with no reader",
       [] {
         std::array<int, 2> fds{};
         if (::pipe(fds.data()) != 0) {
           return -1;
         }
         ::close(fds[0]);
         return fds[1];
       },
       R"([{"code": "B006"}])", "failed printing to stdout: Broken pipe (os error 32, BrokenPipe)\n"},
      {"/dev/full", [] { return ::open("/dev/full", O_WRONLY); }, "[]",
       "failed printing to stdout: No space left on device (os error 28, StorageFull)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const int stdout_fd = c.open_stdout();
    ASSERT_GE(stdout_fd, 0);
    const TempDir dir;
    const RunResult result = run_onramp(dir, onramp::testing::printing(dir, c.ruff_stdout), {}, stdout_fd);
    ::close(stdout_fd);
    expect_run(result, {"", std::string(c.err), 101});
  }
}

// What a run that failed part way through printing left in its file: the
// lines it wrote stay written, so the file holds the start of the fragment
// (without its closing "]"), or nothing when there was no room at all.
void expect_start_of_fragment(const std::string& left, bool some_room) {
  LinterSet all;
  for (const Linter linter : LinterIter()) {
    all.insert(linter);
  }
  std::string whole;
  for (const std::string& line : fragment_lines(all)) {
    whole += line;
  }
  EXPECT_EQ(whole.substr(0, left.size()), left);
  EXPECT_LT(left.size(), whole.size());
  EXPECT_EQ(left.empty(), !some_room) << left.size() << " bytes left";
}

// Standard output is a file on a small file system that is full, or has room
// for a part of the fragment only. The run fails with its message.
// The file system is a tmpfs mounted in a user and mount namespace of the
// test's own, so no privilege is needed; without user namespaces the test
// is skipped (a failure under CI=true).
TEST(Fault, StdoutIsAFileOnAFullDevice) {
  {
    const TempDir probe;
    const RunResult can = onramp::testing::run_program(
        {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", "mount -t tmpfs -o size=16k tmpfs \"$0\"", probe.path().string()},
        probe.path(), "/usr/bin:/bin");
    if (can.exit_code != 0) {
      ONRAMP_SKIP("no user namespaces here: " << can.err);
    }
  }
  const std::string all_families = all_families_output();
  struct Case {
    std::string_view desc;
    std::string_view filler_bytes;  // what is written before the run, of 16 kB
    bool some_room;
  };
  const Case cases[] = {
      {"no room at all", "1048576", false},
      {"room for a part of the fragment", "12288", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    dir.write("ruff-output.json", all_families);
    dir.write_stand_in("cat ruff-output.json");
    const std::filesystem::path mount = dir.path() / "small";
    std::filesystem::create_directory(mount);
    const std::string script =
        "mount -t tmpfs -o size=16k tmpfs small || exit 77\n"
        "head -c " +
        std::string(c.filler_bytes) +
        " /dev/zero > small/filler 2>/dev/null\n"
        "\"$0\" > small/fragment.toml\n"
        "status=$?\n"
        "cp small/fragment.toml left-in-file\n"
        "exit $status\n";
    const RunResult result = onramp::testing::run_program(
        {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script, RUFF_ONRAMP_BINARY}, dir.path(), path_with_tools(dir));
    expect_run(result, {"", "failed printing to stdout: No space left on device (os error 28, StorageFull)\n", 101});
    expect_start_of_fragment(read_file(dir.path() / "left-in-file"), c.some_room);
  }
}

// Standard output is a file, and a file size limit (ulimit -f, in blocks of
// 512 bytes) lets through none or a part of the fragment. The run fails with
// its message and is not killed by SIGXFSZ. The
// limit is set for the tool alone, whose standard error goes through a pipe
// (a pipe has no size limit) to the test's file.
TEST(Fault, StdoutIsAFileBeyondTheFileSizeLimit) {
  struct Case {
    std::string_view desc;
    std::string_view blocks;
    bool some_room;
  };
  const Case cases[] = {
      {"no room at all", "0", false},
      {"room for a part of the fragment", "2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    dir.write("ruff-output.json", all_families_output());
    dir.write_stand_in("cat ruff-output.json");
    const std::string script =
        "set -o pipefail; (ulimit -f " + std::string(c.blocks) + " && exec \"$0\" > fragment.toml) 2>&1 | cat >&2";
    const RunResult result =
        onramp::testing::run_program({"/bin/bash", "-c", script, RUFF_ONRAMP_BINARY}, dir.path(), path_with_tools(dir));
    expect_run(result, {"", "failed printing to stdout: File too large (os error 27, FileTooLarge)\n", 101});
    expect_start_of_fragment(read_file(dir.path() / "fragment.toml"), c.some_room);
  }
}

// Started with some of its standard descriptors closed, the tool holds their
// numbers on /dev/null, so that ruff still gets /dev/null as input and its own
// pipes as output and nothing of the fragment can reach ruff (which records
// what it was given). Writing to a stream that was closed fails as it would
// have: with "Bad file descriptor" and status 101, never a silent success.
TEST(Fault, StartedWithStandardDescriptorsClosed) {
  struct Case {
    std::string_view desc;
    std::string_view closing;
    std::string_view ruff_stdout;
    Expected expected;
  };
  const std::string bad_stdout = "failed printing to stdout: Bad file descriptor (os error 9, Uncategorized)\n";
  const Case cases[] = {
      {"stdin", "<&-", R"([{"code":"B006"}])", {fragment(kBLine), summary(1), 0}},
      {"stdout", ">&-", R"([{"code":"B006"}])", {"", bad_stdout, 101}},
      {"stderr", "2>&-", R"([{"code":"B006"}])", {fragment(kBLine), "", 101}},
      {"stdin and stdout", "<&- >&-", R"([{"code":"B006"}])", {"", bad_stdout, 101}},
      {"all three", "<&- >&- 2>&-", R"([{"code":"B006"}])", {"", "", 101}},
      {"stdout, and the run fails",
       ">&-",
       "",
       {"", std::string(kEmptyOutput) + "ruff exited with status 0\n" + kRunByHand, 101}},
      {"stdin and stderr, and the run fails", "<&- 2>&-", R"([{"code":"X100"}])", {"", "", 101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    dir.write("ruff-output.json", c.ruff_stdout);
    dir.write_stand_in(
        "for fd in 0 1 2; do readlink /proc/$$/fd/$fd | sed 's/:.*//' >> descriptors; done\n"
        "cat > received-on-stdin\n"
        "cat ruff-output.json");
    const RunResult result =
        onramp::testing::run_program({"/bin/sh", "-c", "exec \"$0\" " + std::string(c.closing), RUFF_ONRAMP_BINARY},
                                     dir.path(), path_with_tools(dir));
    expect_run(result, c.expected);
    EXPECT_EQ(read_file(dir.path() / "descriptors"), "/dev/null\npipe\npipe\n");
    EXPECT_EQ(read_file(dir.path() / "received-on-stdin"), "");
  }
}

// A parent that ignores SIGCHLD hands that on, and the system would then reap
// ruff by itself, so that waiting for it fails. The run must not depend on it.
TEST(Fault, StartedWithChildSignalsIgnored) {
  const TempDir dir;
  dir.write_stand_in(R"(echo '[{"code":"B006"}]')");
  const RunResult result =
      onramp::testing::run_program({"/usr/bin/perl", "-e", "$SIG{CHLD} = 'IGNORE'; exec @ARGV", RUFF_ONRAMP_BINARY},
                                   dir.path(), path_with_tools(dir));
  expect_run(result, {fragment(kBLine), summary(1), 0});
}

// A C library that reports a failed start only by the child's exit status
// 127, with nothing written (glibc before 2.24, which the oldest wheels run
// on), gives the same message as one that reports it from posix_spawn. The
// preloaded onramp_old_spawn makes the start behave so. A ruff that exists
// and exits 127 by itself is still told as such. (Where no `ruff` on PATH can
// be run, none is started, whatever the C library.)
TEST(Fault, AStartThatFailsAfterTheSpawnIsReportedAsOne) {
  namespace fs = std::filesystem;
  using onramp::testing::StandIn;
  using onramp::testing::write_stand_in;
  struct Case {
    std::string_view desc;
    std::function<void(const fs::path& bin)> set_up;
  };
  const Case cases[] = {
      {"no ruff on PATH", [](const fs::path&) {}},
      {"not executable", [](const fs::path& bin) { write_stand_in(bin, "echo '[]'", StandIn::NotExecutable); }},
      {"a dangling link", [](const fs::path& bin) { fs::create_symlink("/nowhere/ruff", bin / "ruff"); }},
      {"a script whose interpreter is gone",
       [](const fs::path& bin) { write_stand_in(bin, "#!/nowhere/python3\nimport ruff", StandIn::NoShebang); }},
      {"not a program", [](const fs::path& bin) { write_stand_in(bin, "echo '[]'", StandIn::NoShebang); }},
      {"a ruff that exits 127 by itself", [](const fs::path& bin) { write_stand_in(bin, "exit 127"); }},
      {"a working ruff, started through the preload",
       [](const fs::path& bin) {
         write_stand_in(bin, "echo \"$ONRAMP_STARTED_BY_OLD_SPAWN\" > old-spawn; echo '[]'");
       }},
  };
  const char* asan = std::getenv("ASAN_OPTIONS");
  // A sanitizer's runtime must come first among the libraries, unless told otherwise.
  const std::string asan_options =
      "ASAN_OPTIONS=" + std::string(asan == nullptr ? "" : std::string(asan) + ":") + "verify_asan_link_order=0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir project;
    const TempDir bin;
    c.set_up(bin.path());
    const std::string path = bin.path().string() + ":/usr/bin:/bin";
    const RunResult usual = onramp::testing::run_program({RUFF_ONRAMP_BINARY}, project.path(), path);
    const RunResult old = onramp::testing::run_program(
        {"/usr/bin/env", "LD_PRELOAD=" ONRAMP_OLD_SPAWN, asan_options, RUFF_ONRAMP_BINARY}, project.path(), path);
    expect_run(old, {usual.out, usual.err, usual.exit_code});
    if (c.desc == "a working ruff, started through the preload") {
      EXPECT_EQ(old.exit_code, 0);
      EXPECT_EQ(read_file(project.path() / "old-spawn"), "yes\n");
    } else if (c.desc == "a ruff that exits 127 by itself") {
      EXPECT_EQ(usual.exit_code, 101);
      EXPECT_EQ(old.err, std::string(kEmptyOutput) + "ruff exited with status 127\n" + kRunByHand);
    } else {
      EXPECT_EQ(usual.exit_code, 101);
      EXPECT_TRUE(old.err.starts_with("failed to execute process: ")) << old.err;
    }
  }
}

// Without /dev/null (in a mount namespace of the test's own, where /dev is an
// empty tmpfs) ruff cannot get its input: the message says that, not that ruff
// is missing. Skipped without user namespaces (a failure under CI=true).
TEST(Fault, NoDevNull) {
  const TempDir dir;
  dir.write_stand_in("echo '[]'");
  const RunResult result =
      onramp::testing::run_program({"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                                    "mount -t tmpfs tmpfs /dev || exit 77; exec \"$0\"", RUFF_ONRAMP_BINARY},
                                   dir.path(), path_with_tools(dir));
  if (result.exit_code == 77 || result.err.starts_with("unshare")) {
    ONRAMP_SKIP("no user namespaces here: " << result.err);
  }
  expect_run(result, {"",
                      "failed to execute process: No such file or directory (os error 2, NotFound)\n"
                      "/dev/null is missing or cannot be read, and ruff is started with it as its input:\n"
                      "this system (or container) needs a /dev/null device.\n",
                      101});
}

// Without PATH the system looks for ruff in /bin and /usr/bin, and the
// diagnosis of a failed start must look where it did. In a mount namespace of
// the test's own, /usr/bin holds nothing but a `ruff` that is not a program:
// the start fails with that, not with "not found", and the message names the
// file the default search finds first. Skipped without user namespaces (a
// failure under CI=true).
TEST(Fault, StartedWithoutPath) {
  const TempDir bin;
  bin.write_stand_in("echo '[]'", onramp::testing::StandIn::NoShebang);
  const TempDir project;
  // Where /bin is a link to usr/bin, as on Debian 12, /bin/ruff is the same file.
  const std::string found = std::filesystem::is_symlink("/bin") ? "/bin/ruff" : "/usr/bin/ruff";
  const RunResult result = onramp::testing::run_program(
      {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", R"(mount --bind "$1" /usr/bin || exit 77; unset PATH; exec "$0")",
       RUFF_ONRAMP_BINARY, bin.path().string()},
      project.path(), "/usr/bin:/bin");
  if (result.exit_code == 77 || result.err.starts_with("unshare")) {
    ONRAMP_SKIP("no user namespaces here: " << result.err);
  }
  expect_run(result, {"",
                      "failed to execute process: Exec format error (os error 8, Uncategorized)\n" + found +
                          " is not a program: neither a binary for this machine nor a script that starts with #!.\n"
                          "Reinstall ruff.\n",
                      101});
}

}  // namespace
}  // namespace onramp
