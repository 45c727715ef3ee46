#include "support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;  // NOLINT(readability-identifier-naming): POSIX name

namespace onramp::testing {

bool in_ci() {
  // Only the exact value "true" counts; an unset CI or a value such as "1" does not.
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "onramp-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the pattern
  // holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal; an exception leaving a
  // destructor would end the test program.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view contents) const {
  std::filesystem::path file = path_ / name;
  // The name may contain folders: "a/b.toml" creates "a" first.
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream is closed at the end of this statement, so the contents are written out
  // before the path is returned.
  std::ofstream(file, std::ios::binary) << contents;
  return file;
}

std::filesystem::path write_stand_in(const std::filesystem::path& dir, std::string_view body, StandIn kind) {
  const std::string_view mode = kind == StandIn::Script          ? "script"
                                : kind == StandIn::NotExecutable ? "not-executable"
                                                                 : "no-shebang";
  // The writer runs in a child, so this process never holds the ruff file open for writing. Its
  // PATH is fixed, whatever a ScopedPath has set.
  const RunResult written =
      run_program({"/bin/sh", ONRAMP_STAND_IN_WRITER, dir.string(), std::string(mode), std::string(body)},
                  std::filesystem::temp_directory_path(), "/usr/bin:/bin");
  // Also catches a writer ended by a signal, whose exit code stays -1.
  if (written.exit_code != 0) {
    throw std::runtime_error("cannot write the stand-in ruff: " + written.err);
  }
  return dir / "ruff";
}

ScopedPath::ScopedPath(const std::string& path) {
  const char* old = std::getenv("PATH");
  // Copied before setenv, which may make the pointer from getenv invalid.
  saved_ = old == nullptr ? "" : old;
  ::setenv("PATH", path.c_str(), 1);
}

ScopedPath::~ScopedPath() { ::setenv("PATH", saved_.c_str(), 1); }

std::string fragment(std::string_view family_lines) {
  return std::string(kFragmentHeader) + std::string(family_lines) + "]\n";
}

std::string family_line(std::string_view prefix, std::string_view anchor) {
  // The quoted prefix is padded so that every "#" of the fragment stands in one column.
  std::string entry = "  \"" + std::string(prefix) + "\",";
  // Pads to 13 characters: `  "B",` has 6 and gets 7 spaces, `  "COM812",` has 11 and gets 2. An
  // entry of 13 or more still gets one space before the "#".
  entry.resize(std::max<std::size_t>(entry.size() + 1, 13), ' ');
  return entry + "# https://docs.astral.sh/ruff/rules/#" + std::string(anchor) + "\n";
}

std::string path_with_tools(const TempDir& dir) { return dir.path().string() + ":/usr/bin:/bin"; }

std::string read_file(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::vector<std::string> environment_with_path(const std::string& path) {
  std::vector<std::string> environment = {"PATH=" + path};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The inherited PATH is left out, so the child does not get two entries for it.
    if (!std::string_view(*entry).starts_with("PATH=")) {
      environment.emplace_back(*entry);
    }
  }
  return environment;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& text : strings) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

RunResult run_program(const std::vector<std::string>& argv, const std::filesystem::path& cwd, const std::string& path,
                      int stdout_fd) {
  // Separate from the working folder, so the captured files do not show up among the program's
  // own. It is removed on return, so both must be read before that.
  const TempDir capture;
  const std::string out_file = (capture.path() / "stdout").string();
  const std::string err_file = (capture.path() / "stderr").string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  } else {
    // A file takes any amount of output, so the child cannot block on a full pipe while this
    // process only waits.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  // These strings and the argument copy below own the text that the pointer arrays refer to, so
  // they must stay unchanged until posix_spawn returns.
  std::vector<std::string> env_strings = environment_with_path(path);
  const std::vector<char*> env = c_strings(env_strings);
  std::vector<std::string> args_copy = argv;
  const std::vector<char*> args = c_strings(args_copy);

  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv must start with the path of a program. It returns
  // the error number instead of setting errno.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  int status = 0;
  // A signal handled here can interrupt the wait; it is then repeated, so the child is still
  // collected.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("cannot wait for " + argv[0] + ": " + std::strerror(errno));
    }
  }
  RunResult result;
  result.out = stdout_fd >= 0 ? "" : read_file(out_file);
  result.err = read_file(err_file);
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

RunResult run_onramp(const TempDir& dir, std::string_view script, const std::vector<std::string>& args, int stdout_fd) {
  dir.write_stand_in(script);
  std::vector<std::string> argv = {RUFF_ONRAMP_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, dir.path(), path_with_tools(dir), stdout_fd);
}

std::string printing(const TempDir& dir, std::string_view output) {
  // Going through a file spares the output any shell quoting. The name is relative, so the body
  // works only when run in this folder, as run_onramp does, and a second call replaces the text of
  // the first.
  dir.write("ruff-output.json", output);
  return "cat ruff-output.json";
}

}  // namespace onramp::testing
