// Signals across the start of ruff. ruff starts with the default actions for
// the signals this program ignores or catches for itself (SIGPIPE, SIGXFSZ;
// SIGTERM, SIGINT, SIGHUP): ignored dispositions survive exec, and a ruff
// that inherited them would not stop on a closed pipe or a file size limit
// as it does when run from a shell; one ignored by the program's own parent
// (nohup) stays ignored. A signal asking ruff-onramp to stop reaches ruff,
// and ruff-onramp ends by it once ruff has ended.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

extern char** environ;  // NOLINT(readability-identifier-naming): POSIX name

namespace onramp {
namespace {

using onramp::testing::path_with_tools;
using onramp::testing::read_file;
using onramp::testing::TempDir;

// The signals ignored in a process, from its /proc status line.
unsigned long long ignored_signals(const std::string& sig_ign) { return std::stoull(sig_ign, nullptr, 16); }
constexpr unsigned long long bit(int signal) { return 1ULL << (signal - 1); }

TEST(Spawn, RuffStartsWithDefaultSignalActions) {
  const TempDir dir;
  const auto result =
      onramp::testing::run_onramp(dir, "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > ignored\necho '[]'");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const unsigned long long ignored = ignored_signals(read_file(dir.path() / "ignored"));
  for (const int signal : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EQ(ignored & bit(signal), 0U) << "signal " << signal << " ignored in ruff";
  }
}

// Started as nohup starts it, with SIGHUP ignored: ruff inherits that, as it
// would from the shell, and a SIGHUP does not stop the run.
TEST(Spawn, ASignalIgnoredByTheParentStaysIgnored) {
  const TempDir dir;
  dir.write_stand_in(
      "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > ignored\n"
      "kill -HUP $PPID\n"
      "echo '[]'");
  const auto result =
      onramp::testing::run_program({"/usr/bin/perl", "-e", "$SIG{HUP} = 'IGNORE'; exec @ARGV", RUFF_ONRAMP_BINARY},
                                   dir.path(), path_with_tools(dir));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.signal, 0);
  EXPECT_NE(ignored_signals(read_file(dir.path() / "ignored")) & bit(SIGHUP), 0U) << "SIGHUP not ignored in ruff";
}

// ruff-onramp started in a process group of its own, with its output in files.
pid_t start_onramp(const TempDir& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir.path() / "onramp-stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir.path() / "onramp-stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  std::string path = "PATH=" + path_with_tools(dir);
  std::vector<char*> environment = {path.data()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("PATH=")) {
      environment.push_back(*entry);
    }
  }
  environment.push_back(nullptr);
  std::string binary = RUFF_ONRAMP_BINARY;
  std::vector<char*> args = {binary.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, &attributes, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? pid : -1;
}

// Waits until `file` exists; false when `pid` ended first, or after a minute.
bool wait_for_file(const std::filesystem::path& file, pid_t pid) {
  for (int i = 0; i < 6000; ++i) {
    if (std::filesystem::exists(file)) {
      return true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool still_there(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// A signal that asks ruff-onramp to stop, sent to it alone, reaches ruff:
// ruff-onramp waits for ruff to end, then ends by that signal, with nothing
// on standard output, and nothing of ruff is left running. The stand-in
// sleeps until a signal comes and writes down which one it got. A Ctrl-C at
// a terminal, which reaches the whole process group, ends the run the same way.
TEST(Spawn, AStopSignalReachesRuffAndEndsTheRunByIt) {
  struct Case {
    std::string_view desc;
    int signal;
    bool to_group;
    std::string_view got;
  };
  const Case cases[] = {
      {"kill (SIGTERM)", SIGTERM, false, "TERM\n"},
      {"SIGINT to ruff-onramp alone", SIGINT, false, "INT\n"},
      {"SIGHUP", SIGHUP, false, "HUP\n"},
      {"Ctrl-C at a terminal: SIGINT to the whole process group", SIGINT, true, "INT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    dir.write_stand_in(
        "for s in TERM INT HUP; do trap \"echo $s > got; kill \\$sleeper; wait \\$sleeper; exit 1\" $s; done\n"
        "sleep 60 & sleeper=$!\n"
        "echo $$ > ruff-pid\n"
        "echo $sleeper > sleeper-pid\n"
        "wait $sleeper\n"
        "echo '[]'");
    const pid_t onramp = start_onramp(dir);
    ASSERT_GT(onramp, 0);
    ASSERT_TRUE(wait_for_file(dir.path() / "sleeper-pid", onramp)) << read_file(dir.path() / "onramp-stderr");
    const pid_t ruff = std::stoi(read_file(dir.path() / "ruff-pid"));
    const pid_t sleeper = std::stoi(read_file(dir.path() / "sleeper-pid"));
    ASSERT_EQ(::kill(c.to_group ? -onramp : onramp, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(onramp, &status, 0), onramp);
    const bool ruff_left = still_there(ruff);
    const bool sleeper_left = still_there(sleeper);
    // Whatever the outcome, nothing of the test's stays behind.
    (void)::kill(ruff, SIGKILL);
    (void)::kill(sleeper, SIGKILL);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "wait status " << status;
    EXPECT_EQ(read_file(dir.path() / "onramp-stdout"), "");
    EXPECT_EQ(read_file(dir.path() / "got"), c.got);
    EXPECT_FALSE(ruff_left) << "ruff is still running";
    EXPECT_FALSE(sleeper_left) << "ruff's own child is still running";
  }
}

// A stop signal that comes as ruff ends (here: sent by ruff itself, just
// before it exits with a complete output) is not lost: the run ends by it,
// and prints no fragment.
TEST(Spawn, AStopSignalAsRuffEndsStillEndsTheRun) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const TempDir dir;
    dir.write_stand_in("kill -" + std::to_string(signal) + " $PPID\necho '[{\"code\":\"B006\"}]'");
    const pid_t onramp = start_onramp(dir);
    ASSERT_GT(onramp, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(onramp, &status, 0), onramp);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    EXPECT_EQ(read_file(dir.path() / "onramp-stdout"), "");
    EXPECT_EQ(read_file(dir.path() / "onramp-stderr"), "");
  }
}

}  // namespace
}  // namespace onramp
