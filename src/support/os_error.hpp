// An operating-system error number and how it reads to a user: the system's
// text, the number and a short kind name ("No such file or directory (os
// error 2, NotFound)"). The number is errno on POSIX systems and the system
// error code (GetLastError) on Windows; os_error_posix.cpp and
// os_error_windows.cpp each read their own.
#pragma once

#include <string>
#include <string_view>

namespace onramp {

struct OsError {
  int number = 0;

  // The error of the last failed system call.
  [[nodiscard]] static OsError last();

  // A CamelCase category such as "NotFound", "PermissionDenied" or
  // "BrokenPipe"; "Uncategorized" for numbers without a category of their own.
  [[nodiscard]] std::string_view kind() const;

  [[nodiscard]] std::string describe() const;
};

}  // namespace onramp
