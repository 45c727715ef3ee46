// Which system's words a message is in: the paths, commands, devices and
// numbers that a user of that system knows (/dev/null or NUL, .venv/bin or
// .venv\Scripts, a signal or an exception code). The program speaks those of
// the system it was built for; the functions that take a System default to
// that one, and tests ask for either on any system.
#pragma once

#include <cstdint>

namespace onramp {

enum class System : std::uint8_t { Posix, Windows };

#ifdef _WIN32
inline constexpr System kThisSystem = System::Windows;
#else
inline constexpr System kThisSystem = System::Posix;
#endif

}  // namespace onramp
