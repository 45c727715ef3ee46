// A stand-in ruff.exe for the Windows tests: what only a real process shows
// (its handles, its environment, its command line as the C runtime parses
// it, how it ends). It takes its orders from the variable ONRAMP_STAND_IN,
// since its arguments are ruff's own; they are words done in order:
//   records=N       a JSON array of N records of code E501 on standard output
//   copy=FILE       FILE's bytes on standard output
//   out=N, err=N    N bytes (lines of 'o' or 'e') on standard output or error
//   report=FILE     writes to FILE what it found: its own path, each argument,
//                   how many bytes standard input held and what kind of file
//                   it is, and RUFF_OUTPUT_FILE's value or "(unset)"
//   exit=N          ends with exit code N (decimal or 0x hex, 32 bits)
//   crash           writes through a null pointer (0xC0000005)
//   handle=N        reports (into the report file named before it) whether
//                   the handle numbered N is open here
//   launch=PROGRAM  starts PROGRAM with no standard output handle, its own
//                   standard error, and ONRAMP_STAND_IN set to the value of
//                   ONRAMP_STAND_IN_NEXT, and ends with PROGRAM's exit code
//   print=TEXT      TEXT on standard output
//   ready=NAME      signals the named event NAME (made by console=)
//   sleep=MS        sleeps MS milliseconds, cut short by on-ctrl
//   on-ctrl=FILE    takes Ctrl-C and Ctrl-Break from here on: one that comes
//                   while it sleeps is followed by a while longer, as in a
//                   program that stops with care, then "ended by console
//                   event N" is written into FILE and it ends with
//                   STATUS_CONTROL_C_EXIT
//   console=PROGRAM for a start in a console of its own: ignores Ctrl-C
//                   itself, starts PROGRAM on its standard handles with
//                   ONRAMP_STAND_IN set to ONRAMP_STAND_IN_NEXT, waits for
//                   the named event ONRAMP_STAND_IN_READY (see ready=), sends
//                   Ctrl-C to the console, and ends with PROGRAM's exit code
// Without the variable it prints an empty array and exits 0.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string narrow(std::wstring_view text) {
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

void write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0) {
      std::exit(70);
    }
    bytes.remove_prefix(written);
  }
}

// N bytes of `fill` in lines of 64, written 64 KiB at a time.
void flood(HANDLE handle, char fill, unsigned long long bytes) {
  std::string block(std::size_t{64} * 1024, fill);
  for (std::size_t i = 63; i < block.size(); i += 64) {
    block[i] = '\n';
  }
  while (bytes > 0) {
    const std::size_t part = bytes < block.size() ? static_cast<std::size_t>(bytes) : block.size();
    write_all(handle, std::string_view(block).substr(0, part));
    bytes -= part;
  }
}

std::string file_type(HANDLE handle) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR: return "char";
    case FILE_TYPE_DISK: return "disk";
    case FILE_TYPE_PIPE: return "pipe";
    default: return "unknown";
  }
}

void report(const std::wstring& file, int argc, wchar_t** argv) {
  std::string text;
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  text += "program: " + narrow(self) + "\n";
  for (int i = 0; i < argc; ++i) {
    text += "arg: " + narrow(argv[i]) + "\n";
  }
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  unsigned long long bytes = 0;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(input, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    bytes += got;
  }
  text += "stdin: " + std::to_string(bytes) + " bytes, " + file_type(input) + "\n";
  wchar_t value[512];
  const DWORD size = ::GetEnvironmentVariableW(L"RUFF_OUTPUT_FILE", value, 512);
  text += "RUFF_OUTPUT_FILE: " + (size == 0 ? std::string("(unset)") : narrow(std::wstring_view(value, size))) + "\n";
  const HANDLE out =
      ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    std::exit(71);
  }
  write_all(out, text);
  ::CloseHandle(out);
}

void append_to(const std::wstring& file, std::string_view text) {
  const HANDLE out =
      ::CreateFileW(file.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    std::exit(71);
  }
  write_all(out, text);
  ::CloseHandle(out);
}

// The program's own standard error, and no standard output at all.
DWORD launch_without_stdout(const std::wstring& program) {
  const wchar_t* next = _wgetenv(L"ONRAMP_STAND_IN_NEXT");
  ::SetEnvironmentVariableW(L"ONRAMP_STAND_IN", next);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = nullptr;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command_line = L"ruff-onramp";
  PROCESS_INFORMATION started{};
  if (::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &started) == 0) {
    std::exit(72);
  }
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(started.hProcess, &code);
  return code;
}

BOOL WINAPI take_console_event(DWORD /*event*/) { return TRUE; }

HANDLE console_event_came = nullptr;
DWORD console_event = 0;

BOOL WINAPI note_console_event(DWORD event) {
  console_event = event;
  ::SetEvent(console_event_came);
  return TRUE;
}

std::wstring console_event_file;

// With on-ctrl, ruff with a handler of its own: it ends some time after the
// event, so that a caller that does not wait for it is seen to be gone first.
void sleep_for(DWORD milliseconds) {
  if (console_event_came == nullptr) {
    ::Sleep(milliseconds);
    return;
  }
  if (::WaitForSingleObject(console_event_came, milliseconds) == WAIT_OBJECT_0) {
    ::Sleep(500);
    append_to(console_event_file, "ended by console event " + std::to_string(console_event) + "\n");
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
}

DWORD ctrl_c_while_running(const std::wstring& program) {
  ::SetConsoleCtrlHandler(take_console_event, TRUE);
  const wchar_t* ready_name = _wgetenv(L"ONRAMP_STAND_IN_READY");
  const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, ready_name);
  ::SetEnvironmentVariableW(L"ONRAMP_STAND_IN", _wgetenv(L"ONRAMP_STAND_IN_NEXT"));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring command_line = L"ruff-onramp";
  PROCESS_INFORMATION started{};
  if (ready == nullptr || ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                           nullptr, &startup, &started) == 0) {
    std::exit(72);
  }
  const HANDLE either[] = {ready, started.hProcess};
  if (::WaitForMultipleObjects(2, either, FALSE, 60000) != WAIT_OBJECT_0 ||
      ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) {
    ::TerminateProcess(started.hProcess, 73);
  }
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(started.hProcess, &code);
  return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  const wchar_t* orders = _wgetenv(L"ONRAMP_STAND_IN");
  if (orders == nullptr) {
    write_all(out, "[]");
    return 0;
  }
  std::wstring report_file;
  std::wstring_view rest = orders;
  while (!rest.empty()) {
    const std::size_t space = rest.find(L' ');
    const std::wstring word(rest.substr(0, space));
    rest = space == std::wstring_view::npos ? std::wstring_view() : rest.substr(space + 1);
    const std::size_t equals = word.find(L'=');
    const std::wstring name = word.substr(0, equals);
    const std::wstring value = equals == std::wstring::npos ? std::wstring() : word.substr(equals + 1);
    const unsigned long long number = std::wcstoull(value.c_str(), nullptr, 0);
    if (name == L"records") {
      std::string records = "[";
      for (unsigned long long i = 0; i < number; ++i) {
        records += i == 0 ? "" : ",";
        records += R"({"code": "E501"})";
      }
      write_all(out, records + "]");
    } else if (name == L"copy") {
      const HANDLE file = ::CreateFileW(value.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      char buffer[65536];
      DWORD got = 0;
      while (file != INVALID_HANDLE_VALUE && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        write_all(out, std::string_view(buffer, got));
      }
    } else if (name == L"out" || name == L"err") {
      flood(name == L"out" ? out : err, name == L"out" ? 'o' : 'e', number);
    } else if (name == L"report") {
      report_file = value;
      report(value, argc, argv);
    } else if (name == L"handle") {
      DWORD flags = 0;
      auto* const handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
      append_to(report_file, "handle " + narrow(value) + ": " +
                                 (::GetHandleInformation(handle, &flags) != 0 ? "open" : "closed") + "\n");
    } else if (name == L"launch") {
      ::ExitProcess(launch_without_stdout(value));
    } else if (name == L"print") {
      write_all(out, narrow(value));
    } else if (name == L"ready") {
      const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, value.c_str());
      if (ready == nullptr || ::SetEvent(ready) == 0) {
        std::exit(74);
      }
    } else if (name == L"sleep") {
      sleep_for(static_cast<DWORD>(number));
    } else if (name == L"on-ctrl") {
      console_event_file = value;
      console_event_came = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
      ::SetConsoleCtrlHandler(note_console_event, TRUE);
    } else if (name == L"console") {
      ::ExitProcess(ctrl_c_while_running(value));
    } else if (name == L"exit") {
      ::ExitProcess(static_cast<UINT>(number));
    } else if (name == L"crash") {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    } else {
      write_all(err, "stand-in ruff: unknown order " + narrow(word) + "\n");
      return 64;
    }
  }
  return 0;
}
