// Fixtures for tests that cross the process boundary: a temporary folder with
// a stand-in `ruff` script, and a way to run a program and see everything it did.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace onramp::testing {

// The fixed start of every fragment, and the last line of every summary.
inline constexpr std::string_view kFragmentHeader =
    "[tool.ruff]\n"
    "lint.select = [ \"ALL\" ]\n"
    "lint.ignore = [\n"
    "  \"COM812\",  # incompatible with ruff format in 0.14\n"
    "  \"D203\",    # incompatible to D211\n"
    "  \"D212\",    # incompatible to D213\n";
inline constexpr std::string_view kSummaryClosing = "That's vantry to migrate to ruff right now.\n";

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Writes `contents` to `name` inside the folder and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view contents) const;

  // Writes an executable shell script `ruff` whose body is `body`.
  std::filesystem::path write_stand_in(std::string_view body) const;

 private:
  std::filesystem::path path_;
};

// Sets PATH for the lifetime of the object, putting back the old value after.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path);
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;
  ~ScopedPath();

 private:
  std::string saved_;
};

struct RunResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when killed by a signal
  int signal = 0;
};

// Runs `argv` in `cwd` with PATH set to `path`. Standard output goes to
// `stdout_fd` when given (which the caller keeps), else to a file read back
// into `out`; standard error always to a file read back into `err`.
RunResult run_program(const std::vector<std::string>& argv, const std::filesystem::path& cwd, const std::string& path,
                      int stdout_fd = -1);

std::string read_file(const std::filesystem::path& file);

// PATH for a stand-in in `dir`: its folder first, then the system's tools for the script to use.
std::string path_with_tools(const TempDir& dir);

// Runs the built program in `dir` with a stand-in `ruff` there whose body is `script`.
RunResult run_onramp_with(const TempDir& dir, std::string_view script);

}  // namespace onramp::testing
