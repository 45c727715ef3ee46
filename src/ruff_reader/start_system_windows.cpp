// The Windows half of start_system.hpp: the system's error codes
// (GetLastError), NUL, .venv\Scripts\ruff.exe. There are no scripts with an
// interpreter line and no execute bits: a file that is no PE image, and a
// batch file (which would run through cmd.exe, see process_windows.cpp),
// fail with ERROR_BAD_EXE_FORMAT; a file that an installer holds open for
// writing fails with ERROR_SHARING_VIOLATION.
#include <windows.h>

#include <string_view>

#include "ruff_reader/start_system.hpp"

namespace onramp::start_system {

bool input_device_missing() {
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (nul == INVALID_HANDLE_VALUE) {
    return true;
  }
  ::CloseHandle(nul);
  return false;
}

std::optional<std::string> project_environment_ruff() {
  for (const std::wstring_view environment : {L".venv", L"venv"}) {
    const std::wstring candidate = std::wstring(environment) + L"\\Scripts\\ruff.exe";
    const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return std::string(environment.begin(), environment.end());
    }
  }
  return std::nullopt;
}

OsError not_found() { return OsError{ERROR_FILE_NOT_FOUND}; }
OsError access_denied() { return OsError{ERROR_ACCESS_DENIED}; }
OsError link_loop() { return OsError{ERROR_CANT_RESOLVE_FILENAME}; }
OsError not_a_program() { return OsError{ERROR_BAD_EXE_FORMAT}; }

bool is_not_found(OsError error) {
  return error.number == ERROR_FILE_NOT_FOUND || error.number == ERROR_PATH_NOT_FOUND;
}

StartFailure::Cause cause_of(const Candidate& /*chosen*/, OsError error) {
  using Cause = StartFailure::Cause;
  switch (static_cast<DWORD>(error.number)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return Cause::CannotLoad;
    case ERROR_BAD_EXE_FORMAT: return Cause::NotAProgram;
    case ERROR_ACCESS_DENIED: return Cause::NotExecutable;
    case ERROR_CANT_RESOLVE_FILENAME: return Cause::LinkLoop;
    case ERROR_SHARING_VIOLATION: return Cause::Busy;
    default: return Cause::Refused;
  }
}

}  // namespace onramp::start_system
