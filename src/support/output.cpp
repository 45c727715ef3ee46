#include "support/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

void exit_with_failure(std::string_view doing, std::string_view description, const std::vector<std::string>& notes) {
  std::string text;
  text.append(doing).append(": ").append(description).append("\n");
  for (const std::string& note : notes) {
    text.append(note).append("\n");
  }
  (void)write_all(STDERR_FILENO, text);
  std::exit(kFailureExitStatus);
}

}  // namespace onramp
