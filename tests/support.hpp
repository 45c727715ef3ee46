// Fixtures for tests that cross the process boundary: the texts the built
// tool prints, a temporary folder with a stand-in `ruff` script, and a way to
// run a program (the built tool above all) and see everything it did.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace onramp::testing {

// Whether the tests run in CI (CI=true), where every test must run.
bool in_ci();

// Skips the current test, saying why; under CI=true fails it instead.
#define ONRAMP_SKIP(why)                                                  \
  do {                                                                    \
    if (onramp::testing::in_ci()) {                                       \
      FAIL() << "cannot run here, and CI=true wants every test: " << why; \
    }                                                                     \
    GTEST_SKIP() << why;                                                  \
  } while (false)

// The texts of the built program that more than one test file expects, kept
// once: the fixed start of every fragment and the last line of every summary;
// a family's line; and the lines of failures and their hints.
// The header is a deliberate literal copy of what the program derives from
// its table of fixed ignores (src/catalogue/fixed_ignores.hpp): these tests check the
// output as a user sees it, not against the table that made it.
inline constexpr std::string_view kFragmentHeader =
    "[tool.ruff]\n"
    "lint.select = [ \"ALL\" ]\n"
    "lint.ignore = [\n"
    "  \"COM812\",  # incompatible with ruff format in 0.14\n"
    "  \"D203\",    # incompatible to D211\n"
    "  \"D212\",    # incompatible to D213\n";
inline constexpr std::string_view kSummaryClosing = "That's vantry to migrate to ruff right now.\n";

// `  "B",       # https://docs.astral.sh/ruff/rules/#flake8-bugbear-b`, for
// family_line("B", "flake8-bugbear-b").
std::string family_line(std::string_view prefix, std::string_view anchor);
// The whole fragment, with `family_lines` between the fixed start and the "]".
std::string fragment(std::string_view family_lines);

// The first line when ruff printed nothing on standard output.
inline constexpr std::string_view kEmptyOutput =
    "Could not read json from ruff.: empty output, expected an array of diagnostics at line 1 column 1\n";
// ruff's command line, as the hints show it for running ruff by hand.
inline constexpr std::string_view kCommandByHand =
    "    ruff check --select ALL --ignore COM812 --ignore D203 --ignore D212 --no-fix --no-fix-only --output-format "
    "json\n";
// The hint when ruff printed nothing at all, on either stream, and exited.
inline const std::string kRunByHand =
    "ruff printed nothing at all. To see what it does, run it here by hand:\n" + std::string(kCommandByHand);
// The hint when ruff printed nothing on standard output but a message on standard error.
inline constexpr std::string_view kSettingsHint =
    "ruff printed no diagnostics, and its message above says why: often a setting in pyproject.toml\n"
    "or ruff.toml that it cannot read, or a ruff too old for ruff-onramp (it needs 0.12.8 or newer;\n"
    "`ruff --version` tells yours). Mend that, then run ruff-onramp again.\n";
// The hint when a signal ended ruff.
inline constexpr std::string_view kSignalHint =
    "ruff did not finish: a signal ended it, so it crashed or was stopped (SIGKILL is often the\n"
    "system running out of memory). Run ruff-onramp again; if ruff crashes again, upgrade ruff or\n"
    "report the crash at https://github.com/astral-sh/ruff/issues\n";
// The hint for a code of no family this build knows, `code` as the first line shows it.
inline std::string no_family_hint(std::string_view code) {
  return "This build of ruff-onramp, 0.1.0, knows ruff's 63 rule families, and `" + std::string(code) +
         "` belongs to none\n"
         "of them: ruff is probably newer than ruff-onramp (`ruff --version` tells which ruff this is).\n"
         "Upgrade ruff-onramp, or use a ruff release from before that family was added.\n";
}
// The last lines of the hint for a crash of ruff's own.
inline const std::string kPanicAdvice =
    "Upgrade ruff, or exclude that file from ruff's checks; ruff's developers collect such\n"
    "crashes at https://github.com/astral-sh/ruff/issues\n";

// The kinds of stand-in `ruff` file (see tests/stand-in-ruff.sh, which writes them all).
enum class StandIn {
  Script,         // an executable #!/bin/sh script running the body
  NotExecutable,  // the same without execute permission
  NoShebang,      // executable, the body alone: not a program unless it starts with #!
};

// Writes `dir`/ruff of the given kind, creating `dir` if need be; returns its path.
std::filesystem::path write_stand_in(const std::filesystem::path& dir, std::string_view body,
                                     StandIn kind = StandIn::Script);

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Writes `contents` to `name` inside the folder and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view contents) const;

  // Writes the stand-in `ruff` into the folder.
  std::filesystem::path write_stand_in(std::string_view body, StandIn kind = StandIn::Script) const {
    return testing::write_stand_in(path_, body, kind);
  }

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

// PATH for a stand-in in `dir`: its folder first, then the system's tools for the script to use.
std::string path_with_tools(const TempDir& dir);

// This process's environment with PATH set to `path`, PATH first.
std::vector<std::string> environment_with_path(const std::string& path);
// `strings` as the null-terminated array of pointers posix_spawn takes; they
// point into `strings`, which must outlive them.
std::vector<char*> c_strings(std::vector<std::string>& strings);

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

// Runs the built program with `args` in `dir`, with a stand-in `ruff` there
// whose body is `script` and PATH from path_with_tools. `stdout_fd` as for run_program.
RunResult run_onramp(const TempDir& dir, std::string_view script, const std::vector<std::string>& args = {},
                     int stdout_fd = -1);

// A stand-in body that prints exactly `output`: it is written beside the stand-in and copied out.
std::string printing(const TempDir& dir, std::string_view output);

std::string read_file(const std::filesystem::path& file);

}  // namespace onramp::testing
