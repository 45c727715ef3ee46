// Text between this program's UTF-8 and the UTF-16 of Windows' wide-character
// calls, and the environment's variables as UTF-8. Windows only. Ill-formed input in either direction becomes U+FFFD
// rather than a failure: these are names and messages to show or to pass on,
// and a program started with a mangled argument fails visibly on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace onramp {

[[nodiscard]] std::wstring widen(std::string_view utf8);
[[nodiscard]] std::string narrow(std::wstring_view utf16);

// The value of the environment variable `name` (whose case does not
// matter); nothing when it is unset.
[[nodiscard]] std::optional<std::string> environment_variable(const wchar_t* name);

}  // namespace onramp
