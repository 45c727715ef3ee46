#include "support/windows_text.hpp"

#include <windows.h>

#include <climits>

namespace onramp {

// The conversions take int lengths; nothing this program converts comes near
// INT_MAX, and what would is cut there rather than wrapped round.
namespace {
int clamped(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }
}  // namespace

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int size = clamped(utf8.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), wide);
  return text;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) {
    return {};
  }
  const int size = clamped(utf16.size());
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), bytes, nullptr, nullptr);
  return text;
}

std::optional<std::string> environment_variable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD size = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
      }
      return std::string();
    }
    // Too small, the size needed comes back, with the null; else the length without it.
    if (size < value.size()) {
      value.resize(size);
      return narrow(value);
    }
    value.resize(size);
  }
}

}  // namespace onramp
