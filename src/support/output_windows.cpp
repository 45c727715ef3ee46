#include <windows.h>

#include <algorithm>
#include <string>

#include "support/output.hpp"
#include "support/windows_text.hpp"

namespace onramp {
namespace {

// WriteFile and WriteConsoleW take a DWORD count; larger texts go in parts.
constexpr std::size_t kMostPerWrite = std::size_t{1} << 30;

// A console shows UTF-16 text whatever its code page: WriteFile would send
// UTF-8 bytes through the console's code page (often 437 or 1252) and garble
// every non-ASCII file name, and changing the console's code page would
// change it for the shell too, after this program ends.
std::optional<OsError> write_console(HANDLE console, std::string_view bytes) {
  const std::wstring text = widen(bytes);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    const auto part = static_cast<DWORD>(std::min(rest.size(), kMostPerWrite));
    if (::WriteConsoleW(console, rest.data(), part, &written, nullptr) == 0) {
      return OsError::last();
    }
    rest.remove_prefix(written);
  }
  return std::nullopt;
}

}  // namespace

// A standard handle that was closed when the program started is null (or
// INVALID_HANDLE_VALUE): the write fails with ERROR_INVALID_HANDLE, as a
// write to a closed descriptor does elsewhere. A pipe whose reader has gone
// fails with ERROR_NO_DATA; Windows has no signal for it.
std::optional<OsError> write_all(int fd, std::string_view bytes) {
  const HANDLE handle = ::GetStdHandle(fd == kStandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (DWORD mode = 0; handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0) {
    return write_console(handle, bytes);
  }
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return OsError{ERROR_INVALID_HANDLE};
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto part = static_cast<DWORD>(std::min(bytes.size(), kMostPerWrite));
    if (::WriteFile(handle, bytes.data(), part, &written, nullptr) == 0) {
      return OsError::last();
    }
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

}  // namespace onramp
