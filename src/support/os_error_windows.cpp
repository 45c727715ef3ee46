#include <windows.h>

#include <string>

#include "support/os_error.hpp"
#include "support/windows_text.hpp"

// On Windows the number is the system's error code (GetLastError), and the
// text is the system's message for it, in the user's language, as UTF-8.
namespace onramp {

OsError OsError::last() { return OsError{static_cast<int>(::GetLastError())}; }

// The categories Rust's standard library gives these codes, so that a
// message reads as ruff's would; and a pipe whose reader has gone is a
// BrokenPipe however it shows (wine reports a Unix pipe's closed reader as
// ERROR_PIPE_NOT_CONNECTED).
std::string_view OsError::kind() const {
  switch (static_cast<DWORD>(number)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return "NotFound";
    case ERROR_ACCESS_DENIED: return "PermissionDenied";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return "AlreadyExists";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return "BrokenPipe";
    case ERROR_INVALID_PARAMETER: return "InvalidInput";
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
    case ERROR_TIMEOUT: return "TimedOut";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "StorageFull";
    case ERROR_DISK_QUOTA_EXCEEDED: return "QuotaExceeded";
    case ERROR_WRITE_PROTECT: return "ReadOnlyFilesystem";
    case ERROR_DIRECTORY: return "NotADirectory";
    case ERROR_DIRECTORY_NOT_SUPPORTED: return "IsADirectory";
    case ERROR_FILE_TOO_LARGE: return "FileTooLarge";
    case ERROR_CANT_RESOLVE_FILENAME: return "FilesystemLoop";
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return "InvalidFilename";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "OutOfMemory";
    case ERROR_CALL_NOT_IMPLEMENTED: return "Unsupported";
    default: return "Uncategorized";
  }
}

std::string OsError::describe() const {
  wchar_t* message = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(number), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = length == 0 ? std::string("Unknown error") : narrow(std::wstring_view(message, length));
  ::LocalFree(message);
  // The system's messages end with a line break, some with a space before it.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  text.append(" (os error ").append(std::to_string(number)).append(", ").append(kind()).append(")");
  return text;
}

}  // namespace onramp
