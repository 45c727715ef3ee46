// Text between this program's UTF-8 and the UTF-16 of Windows' wide-character
// calls. Windows only. Ill-formed input in either direction becomes U+FFFD
// rather than a failure: these are names and messages to show or to pass on,
// and a program started with a mangled argument fails visibly on its own.
#pragma once

#include <string>
#include <string_view>

namespace onramp {

[[nodiscard]] std::wstring widen(std::string_view utf8);
[[nodiscard]] std::string narrow(std::wstring_view utf16);

}  // namespace onramp
