// The Windows half of the process boundary and the built program on it, run
// under wine with the stand-in ruff.exe (stand_in_ruff.cpp): both pipes
// drained, NUL as standard input, only the standard handles inherited, the
// variable left out whatever its case, the C runtime's reading of the
// command line, PATH and PATHEXT, exit codes and crashes. The system's
// words in the expected messages are wine 8.0's (Debian 12), where these run.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/path_search.hpp"
#include "support/process.hpp"

namespace onramp {
namespace {

namespace fs = std::filesystem;

// A Unix path of the build (what CMake gives) as wine's Z: drive shows it.
fs::path from_build(std::string_view unix_path) {
  std::string path = "Z:" + std::string(unix_path);
  for (char& c : path) {
    c = c == '/' ? '\\' : c;
  }
  return path;
}

const fs::path kStandIn = from_build(ONRAMP_STAND_IN_RUFF);
const fs::path kOnramp = from_build(RUFF_ONRAMP_BINARY);

class Collected final : public OutputSink {
 public:
  void on_stdout(std::string_view chunk) override { out.append(chunk); }
  void on_stderr(std::string_view chunk) override { err.append(chunk); }
  std::string out;
  std::string err;
};

// Sets a variable of this process for as long as it lives, then unsets it.
class Variable {
 public:
  Variable(const wchar_t* name, const std::wstring& value) : name_(name) {
    ::SetEnvironmentVariableW(name, value.c_str());
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  ~Variable() { ::SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

class TempDir {
 public:
  TempDir() {
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            ("onramp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++serial));
    fs::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `program` with ruff's argv[0] and `orders` for the stand-in.
Expected<ChildEnd, ProcessError> run(const std::string& program, const std::wstring& orders, Collected& collected,
                                     const std::vector<std::string>& argv = {"ruff"}) {
  const Variable variable(L"ONRAMP_STAND_IN", orders);
  return run_captured(program, argv, collected, {"RUFF_OUTPUT_FILE"});
}

TEST(ProcessWindows, DrainsBothStreamsWhicheverComesFirst) {
  struct Case {
    std::string_view desc;
    std::wstring orders;
    std::size_t out_bytes;
    std::size_t err_bytes;
  };
  // Each pipe holds 1 MiB at most: a child that fills one while we wait on
  // the other only would never end.
  const Case cases[] = {
      {"standard output first", L"out=6000000 err=3000000", 6000000, 3000000},
      {"standard error first", L"err=3000000 out=6000000", 6000000, 3000000},
      {"interleaved", L"out=2000000 err=2000000 out=2000000 err=2000000", 4000000, 4000000},
      {"nothing at all", L"exit=0", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    Collected collected;
    const Expected<ChildEnd, ProcessError> end = run(kStandIn.string(), c.orders, collected);
    ASSERT_TRUE(end.has_value()) << end.error().call << ": " << end.error().os_error.describe();
    EXPECT_EQ(end.value().code, 0U);
    EXPECT_EQ(collected.out.size(), c.out_bytes);
    EXPECT_EQ(collected.err.size(), c.err_bytes);
    EXPECT_EQ(collected.out.find_first_not_of("o\n"), std::string::npos);
    EXPECT_EQ(collected.err.find_first_not_of("e\n"), std::string::npos);
  }
}

TEST(ProcessWindows, ChildGetsNulTheArgumentsAndAnEnvironmentWithoutTheVariable) {
  const TempDir dir;
  const fs::path report = dir.path() / "report.txt";
  // Windows' names have no case: the lower-case spelling is the same variable.
  const Variable output_file(L"ruff_output_file", L"C:\\somewhere\\diagnostics.json");
  const std::vector<std::string> argv = {
      "ruff",       "check",         "",          "two words",        R"(quote " inside)",
      R"(C:\dir\)", R"(C:\my dir\)", "tab\there", R"(\\server\share)"};
  Collected collected;
  const Expected<ChildEnd, ProcessError> end = run(kStandIn.string(), L"report=" + report.wstring(), collected, argv);
  ASSERT_TRUE(end.has_value()) << end.error().call << ": " << end.error().os_error.describe();
  std::string expected = "program: " + kStandIn.string() + "\n";
  for (const std::string& arg : argv) {
    expected += "arg: " + arg + "\n";
  }
  expected += "stdin: 0 bytes, char\nRUFF_OUTPUT_FILE: (unset)\n";
  EXPECT_EQ(read_file(report), expected);
}

TEST(ProcessWindows, ChildInheritsNoOtherHandle) {
  const TempDir dir;
  const fs::path report = dir.path() / "report.txt";
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE event = ::CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const auto number = reinterpret_cast<std::uintptr_t>(event);
  Collected collected;
  const Expected<ChildEnd, ProcessError> end =
      run(kStandIn.string(), L"report=" + report.wstring() + L" handle=" + std::to_wstring(number), collected);
  ::CloseHandle(event);
  ASSERT_TRUE(end.has_value());
  EXPECT_NE(read_file(report).find("handle " + std::to_string(number) + ": closed\n"), std::string::npos)
      << read_file(report);
}

TEST(ProcessWindows, ReportsTheExitCodeWhole) {
  struct Case {
    std::wstring orders;
    std::uint32_t code;
  };
  const Case cases[] = {
      {L"exit=0", 0},
      {L"exit=2", 2},
      {L"exit=256", 256},  // past the 8 bits a POSIX status holds
      {L"exit=0xFFFFFFFF", 0xFFFFFFFFU},
      {L"crash", 0xC0000005U},  // STATUS_ACCESS_VIOLATION: a crash is an exit code, not a signal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.orders));
    Collected collected;
    const Expected<ChildEnd, ProcessError> end = run(kStandIn.string(), c.orders, collected);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end.value().how, ChildEnd::How::Exited);
    EXPECT_EQ(end.value().code, c.code);
  }
}

TEST(PathSearchWindows, FindsRuffOnPathWithPathextNeverInTheCurrentFolder) {
  const TempDir dir;
  const fs::path empty = dir.path() / "empty";
  const fs::path first = dir.path() / "first";
  const fs::path second = dir.path() / "second";
  const fs::path project = dir.path() / "project";
  for (const fs::path& folder : {empty, first, second, project}) {
    fs::create_directories(folder);
  }
  fs::copy_file(kStandIn, first / "ruff.com");
  fs::copy_file(kStandIn, first / "ruff.exe");
  fs::copy_file(kStandIn, second / "ruff.exe");
  fs::copy_file(kStandIn, project / "ruff.exe");
  fs::create_directories(second / "ruff.com");  // a folder is passed over
  struct Case {
    std::string_view desc;
    std::wstring path;
    std::wstring pathext;
    fs::path started;
  };
  const Case cases[] = {
      {"PATHEXT's order", empty.wstring() + L";" + first.wstring(), L".exe;.com", first / "ruff.exe"},
      {"PATHEXT's order the other way", first.wstring(), L".com;.exe", first / "ruff.com"},
      {"PATH's order before PATHEXT's", second.wstring() + L";" + first.wstring(), L".com;.exe", second / "ruff.exe"},
  };
  const fs::path here = fs::current_path();
  fs::current_path(project);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const Variable path(L"PATH", c.path);
    const Variable pathext(L"PATHEXT", c.pathext);
    const PathSearch search = search_path("ruff");
    ASSERT_NE(search.chosen_candidate(), nullptr);
    EXPECT_EQ(search.chosen_candidate()->kind, CandidateKind::Runnable);
    EXPECT_EQ(search.chosen_candidate()->path, c.started.string());
    // What is started is what was found.
    const fs::path report = dir.path() / "report.txt";
    Collected collected;
    const Expected<ChildEnd, ProcessError> end =
        run(search.chosen_candidate()->path, L"report=" + report.wstring(), collected);
    ASSERT_TRUE(end.has_value()) << end.error().call << ": " << end.error().os_error.describe();
    EXPECT_EQ(read_file(report).substr(0, read_file(report).find('\n')), "program: " + c.started.string());
  }
  fs::current_path(here);
}

TEST(PathSearchWindows, ABatchFileOrNoRuffIsNoProgramToStart) {
  const TempDir dir;
  fs::create_directories(dir.path() / "batch");
  std::ofstream(dir.path() / "batch" / "ruff.cmd") << "@echo [] \r\n";
  fs::create_directories(dir.path() / "nothing");
  {
    const Variable path(L"PATH", (dir.path() / "nothing").wstring());
    EXPECT_EQ(search_path("ruff").chosen_candidate(), nullptr);
  }
  // The first found is the one, as in the command prompt: the batch file, before the stand-in.
  const Variable path(L"PATH", (dir.path() / "batch").wstring() + L";" + kStandIn.parent_path().wstring());
  const Variable pathext(L"PATHEXT", L".exe;.cmd");
  const PathSearch search = search_path("ruff");
  ASSERT_NE(search.chosen_candidate(), nullptr);
  EXPECT_EQ(search.chosen_candidate()->path, (dir.path() / "batch" / "ruff.cmd").string());
  EXPECT_EQ(search.chosen_candidate()->kind, CandidateKind::NotAProgram);
  EXPECT_EQ(search.chosen_candidate()->detail, "cmd.exe");
}

TEST(ProcessWindows, AStartThatFailsSaysWhyInWindowsWords) {
  const TempDir dir;
  std::ofstream(dir.path() / "ruff.cmd") << "@echo [] \r\n";
  struct Case {
    std::string_view desc;
    fs::path program;
    int number;
    std::string description;
  };
  const Case cases[] = {
      {"no such program", dir.path() / "absent.exe", ERROR_FILE_NOT_FOUND, "File not found. (os error 2, NotFound)"},
      // cmd.exe would read ruff's command line by its own quoting rules.
      {"a batch file", dir.path() / "ruff.cmd", ERROR_BAD_EXE_FORMAT,
       "Bad EXE format for %1. (os error 193, Uncategorized)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    Collected collected;
    const Expected<ChildEnd, ProcessError> end = run(c.program.string(), L"exit=0", collected);
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().stage, ProcessError::Stage::Start);
    EXPECT_EQ(end.error().call, "CreateProcessW");
    EXPECT_EQ(end.error().os_error.number, c.number);
    EXPECT_EQ(end.error().os_error.describe(), c.description);
  }
}

// The built program, with the stand-in as the only ruff on PATH.
struct OnrampRun {
  std::uint32_t code;
  std::string out;
  std::string err;
};

OnrampRun run_onramp(const std::wstring& orders) {
  const Variable path(L"PATH", kStandIn.parent_path().wstring());
  Collected collected;
  const Expected<ChildEnd, ProcessError> end = run(kOnramp.string(), orders, collected, {"ruff-onramp"});
  EXPECT_TRUE(end.has_value());
  return {end.has_value() ? end.value().code : 0xDEADU, collected.out, collected.err};
}

TEST(OnrampWindows, PrintsLinesWithLineFeedsAlone) {
  const OnrampRun run = run_onramp(L"records=3");
  EXPECT_EQ(run.code, 0U);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_NE(run.out.find("  \"E\",       # https://docs.astral.sh/ruff/rules/#error-e\n]\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.err,
            "This project has 3 problems, which can be postponed by the above ruleset.\n"
            "That's vantry to migrate to ruff right now.\n");
}

TEST(OnrampWindows, AClosedStandardOutputIsAFailedWrite) {
  // The stand-in starts ruff-onramp without a standard output handle; that
  // ruff-onramp finds the stand-in again as ruff, with the next orders.
  const Variable path(L"PATH", kStandIn.parent_path().wstring());
  const Variable next(L"ONRAMP_STAND_IN_NEXT", L"records=1");
  Collected collected;
  const Expected<ChildEnd, ProcessError> end = run(kStandIn.string(), L"launch=" + kOnramp.wstring(), collected);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end.value().code, 101U);
  EXPECT_EQ(collected.err, "failed printing to stdout: Invalid handle. (os error 6, Uncategorized)\n");
}

TEST(OnrampWindows, ACrashOfRuffEndsTheRunWithItsCode) {
  const OnrampRun run = run_onramp(L"crash");
  EXPECT_EQ(run.code, 101U);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.substr(0, run.err.find('\n', run.err.find('\n') + 1) + 1),
            "Could not read json from ruff.: empty output, expected an array of diagnostics at line 1 column 1\n"
            "ruff exited with status 3221225477\n");
}

}  // namespace
}  // namespace onramp
