/*
 * Repeats write(2) until no bytes are left or a call fails.
 */
#include <unistd.h>

#include <cerrno>

#include "support/output.hpp"

namespace onramp {

std::optional<OsError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return OsError::last();
    }
    // After 3 of 10 bytes are taken, the next pass offers 7.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace onramp
