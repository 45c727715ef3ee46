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

// ASCII text as the wide string Windows' calls take.
std::wstring widen_for_test(std::string_view text) { return std::wstring(text.begin(), text.end()); }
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

TEST(OnrampWindows, ACrashOfRuffEndsTheRunWithItsExceptionCode) {
  const OnrampRun run = run_onramp(L"crash");
  EXPECT_EQ(run.code, 101U);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "Could not read json from ruff.: empty output, expected an array of diagnostics at line 1 column 1\n"
            "ruff crashed with exception 0xC0000005 (access violation)\n"
            "ruff did not finish: it ended with an exception code, so it crashed, could not be loaded or\n"
            "was stopped. Run ruff-onramp again; if ruff crashes again, upgrade ruff or report the crash at\n"
            "https://github.com/astral-sh/ruff/issues\n"
            "To see what ruff does, run it here by hand:\n"
            "    ruff check --select ALL --ignore COM812 --ignore D203 --ignore D212 --no-fix --no-fix-only "
            "--output-format json\n");
}

// A start that fails, one case for each first line, from the facts the
// Windows search and CreateProcessW give to the words of Windows.
TEST(OnrampWindows, SaysWhyRuffCouldNotBeStarted) {
  const TempDir dir;
  const fs::path empty = dir.path() / "empty";
  const fs::path batch = dir.path() / "batch";
  const fs::path text = dir.path() / "text";
  const fs::path project = dir.path() / "project";
  const fs::path venv = dir.path() / "venv-project";
  const fs::path busy = dir.path() / "busy";
  for (const fs::path& folder : {empty, batch, text, project, busy, venv / ".venv" / "Scripts"}) {
    fs::create_directories(folder);
  }
  std::ofstream(batch / "ruff.cmd") << "@echo [] \r\n";
  // Text, not a "#!" line: wine would start that as a Unix script.
  std::ofstream(text / "ruff.exe") << "ruff 0.17.7\r\n";
  fs::copy_file(kStandIn, venv / ".venv" / "Scripts" / "ruff.exe");
  // As an installer that is writing it holds it: open for writing, shared with no one.
  fs::copy_file(kStandIn, busy / "ruff.exe");
  const HANDLE writing = ::CreateFileW((busy / "ruff.exe").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writing, INVALID_HANDLE_VALUE);
  struct Case {
    std::string_view desc;
    fs::path folder;  // the working folder
    std::wstring path;
    std::string err;
  };
  const Case cases[] = {
      {"no ruff on PATH", project, empty.wstring(),
       "failed to execute process: File not found. (os error 2, NotFound)\n"
       "ruff-onramp runs `ruff` from PATH (ruff.exe, or ruff with another of PATHEXT's extensions);\n"
       "is ruff installed? https://docs.astral.sh/ruff/installation/\n"},
      {"ruff only in the project's environment", venv, empty.wstring(),
       "failed to execute process: File not found. (os error 2, NotFound)\n"
       "ruff is not on PATH, but this project has one in .venv\\Scripts\\ruff.exe.\n"
       "Activate that environment (.venv\\Scripts\\activate, in PowerShell .venv\\Scripts\\Activate.ps1)\n"
       "and run ruff-onramp again.\n"},
      {"a batch file first on PATH", project, batch.wstring() + L";" + kStandIn.parent_path().wstring(),
       "failed to execute process: Bad EXE format for %1. (os error 193, Uncategorized)\n" +
           (batch / "ruff.CMD").string() +  // the name as PATHEXT spells it
           " is a batch file, which Windows runs through cmd.exe, and cmd.exe reads ruff's\n"
           "arguments by quoting rules of its own: ruff-onramp runs only a program (ruff.exe). Put the\n"
           "folder of ruff.exe before this file's on PATH, or remove the batch file.\n"},
      {"a ruff.exe that is no program", project, text.wstring(),
       "failed to execute process: Bad EXE format for %1. (os error 193, Uncategorized)\n" +
           (text / "ruff.EXE").string() +
           " is not a program: it does not start with the header of a Windows program (MZ).\n"
           "Reinstall ruff.\n"},
      {"a ruff.exe being written", project, busy.wstring(),
       "failed to execute process: Sharing violation. (os error 32, Uncategorized)\n" + (busy / "ruff.EXE").string() +
           " is open in another program at this moment (is an install or upgrade of ruff still\n"
           "running?), and Windows runs no file while it is written. Wait until that has finished, then run\n"
           "ruff-onramp again.\n"},
  };
  const fs::path here = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    fs::current_path(c.folder);
    const Variable path(L"PATH", c.path);
    const Variable pathext(L"PATHEXT", L".COM;.EXE;.BAT;.CMD");
    Collected collected;
    const Expected<ChildEnd, ProcessError> end = run(kOnramp.string(), L"exit=0", collected, {"ruff-onramp"});
    fs::current_path(here);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end.value().code, 101U);
    EXPECT_EQ(collected.out, "");
    EXPECT_EQ(collected.err, c.err);
  }
  ::CloseHandle(writing);
}

// A Ctrl-C at the console while ruff runs. Wine sends console events only
// to a console of its own (GenerateConsoleCtrlEvent fails without one) and
// only a Ctrl-C to the whole console (a Ctrl-Break to a process group fails
// there with ERROR_INVALID_HANDLE): the stand-in starts ruff-onramp in a new
// console and sends it once ruff has written the start of its array. Wine's
// default handler ends a program with exit code 0, not with Windows'
// STATUS_CONTROL_C_EXIT, so that status here is ruff-onramp's own doing.
TEST(OnrampWindows, ACtrlCWhileRuffRunsWaitsForRuffThenEndsAsACtrlCEnds) {
  struct Case {
    std::string_view desc;
    std::wstring ruff;  // the orders of the ruff that ruff-onramp starts
    std::string ruff_says;
  };
  const TempDir dir;
  const fs::path said = dir.path() / "ruff-said.txt";
  const std::wstring ready = L"onramp-ruff-ready-" + std::to_wstring(::GetCurrentProcessId());
  const Case cases[] = {
      // Had ruff-onramp ended by the event at once, ruff would not have said it yet.
      {"ruff stops with care", L"print=[ on-ctrl=" + said.wstring() + L" ready=" + ready + L" sleep=60000",
       "ended by console event 0\n"},
      {"ruff ends by it at once", L"print=[ ready=" + ready + L" sleep=60000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    fs::remove(said);
    const Variable path(L"PATH", kStandIn.parent_path().wstring());
    const Variable next(L"ONRAMP_STAND_IN_NEXT", c.ruff);
    const Variable ready_name(L"ONRAMP_STAND_IN_READY", ready);
    const Variable orders(L"ONRAMP_STAND_IN", L"console=" + kOnramp.wstring());
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const fs::path out = dir.path() / "out.txt";
    const fs::path err = dir.path() / "err.txt";
    const HANDLE out_file = ::CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE err_file = ::CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out_file, INVALID_HANDLE_VALUE);
    ASSERT_NE(err_file, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out_file;
    startup.hStdError = err_file;
    std::wstring command_line = L"ruff";
    PROCESS_INFORMATION started{};
    ASSERT_NE(::CreateProcessW(kStandIn.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE,
                               nullptr, nullptr, &startup, &started),
              0);
    ::CloseHandle(out_file);
    ::CloseHandle(err_file);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    const std::string ruff_said = fs::exists(said) ? read_file(said) : "";
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    EXPECT_EQ(code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_EQ(ruff_said, c.ruff_says);
    EXPECT_EQ(read_file(out), "");
    EXPECT_EQ(read_file(err), "");
  }
}

// Standard output sent to a file in the working folder as cmd sends it:
// `>` opens the file by its name, emptied, `>>` opens it and moves to its
// end. (The same from a Unix shell, where wine's handle has no name of its
// own, is checked by windows_test.sh.)
TEST(OnrampWindows, RefusesToPrintIntoRuffsSettingsFile) {
  struct Case {
    std::string_view desc;
    std::string name;
    bool append;
    std::uint32_t code;
    std::string first_lines;  // of standard error
  };
  const Case cases[] = {
      {"> ruff.toml", "ruff.toml", false, 101,
       "standard output is ruff's settings file: ruff.toml\n"
       "The shell emptied ruff.toml, or created it, to take the fragment before ruff-onramp started;\n"},
      {"> pyproject.toml", "pyproject.toml", false, 101,
       "standard output is ruff's settings file: pyproject.toml\n"
       "The shell emptied pyproject.toml, or created it, to take the fragment before ruff-onramp started;\n"},
      {">> .ruff.toml", ".ruff.toml", true, 101,
       "standard output is ruff's settings file: .ruff.toml\n"
       "Standard output appends to .ruff.toml, which ruff reads for this project's settings; ruff\n"},
      {"> another name", "fragment.toml", false, 0,
       "This project has 1 problems, which can be postponed by the above ruleset.\n"},
  };
  const std::string settings = "line-length = 100\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir dir;
    const fs::path file = dir.path() / c.name;
    std::ofstream(file, std::ios::binary) << settings;
    const Variable path(L"PATH", kStandIn.parent_path().wstring());
    const Variable orders(L"ONRAMP_STAND_IN", L"records=1");
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE out = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                     c.append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    if (c.append) {
      ASSERT_NE(::SetFilePointerEx(out, LARGE_INTEGER{}, nullptr, FILE_END), 0);
    }
    const fs::path err = dir.path() / "err.txt";
    const HANDLE err_file = ::CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(err_file, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err_file;
    std::wstring command_line = L"ruff-onramp";
    PROCESS_INFORMATION started{};
    const BOOL ran = ::CreateProcessW(kOnramp.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      dir.path().c_str(), &startup, &started);
    ::CloseHandle(out);
    ::CloseHandle(err_file);
    ASSERT_NE(ran, 0);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(read_file(err).substr(0, c.first_lines.size()), c.first_lines) << read_file(err);
    const std::string left = read_file(file);
    if (c.code == 0) {
      EXPECT_NE(left.find("[tool.ruff]"), std::string::npos) << left;
    } else {
      EXPECT_EQ(left, c.append ? settings : "");
    }
  }
}

// The command a hint gives to run ruff by hand, run as it is printed: in
// cmd (PowerShell hands the quoted part to cmd the same way), with the
// variable that ruff-onramp leaves out left out of that run as well.
TEST(OnrampWindows, TheCommandByHandRunsAsPrinted) {
  const TempDir dir;
  const fs::path report = dir.path() / "report.txt";
  const Variable output_file(L"RUFF_OUTPUT_FILE", L"C:\\somewhere\\diagnostics.json");
  Collected onramp;
  {
    const Variable path(L"PATH", kStandIn.parent_path().wstring());
    const Variable orders(L"ONRAMP_STAND_IN", L"exit=0");
    // ruff-onramp itself is started with the variable, as from a shell that has it.
    const Expected<ChildEnd, ProcessError> end = run_captured(kOnramp.string(), {"ruff-onramp"}, onramp);
    ASSERT_TRUE(end.has_value());
    ASSERT_EQ(end.value().code, 101U);
  }
  const std::string err = onramp.err.substr(0, onramp.err.size() - 1);
  const std::string by_hand = err.substr(err.rfind('\n') + 1 + 4);
  EXPECT_EQ(by_hand,
            "cmd /c \"set RUFF_OUTPUT_FILE=& ruff check --select ALL --ignore COM812 --ignore D203 --ignore D212 "
            "--no-fix --no-fix-only --output-format json\"");

  const Variable path(L"PATH", kStandIn.parent_path().wstring() + L";C:\\windows\\system32");
  const Variable orders(L"ONRAMP_STAND_IN", L"report=" + report.wstring());
  std::wstring command_line = widen_for_test(by_hand);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  ASSERT_NE(::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.path().c_str(),
                             &startup, &started),
            0);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  const std::string said = read_file(report);
  EXPECT_NE(said.find("arg: --output-format\narg: json\n"), std::string::npos) << said;
  EXPECT_NE(said.find("RUFF_OUTPUT_FILE: (unset)\n"), std::string::npos) << said;
}

}  // namespace
}  // namespace onramp
