#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "support/output.hpp"
#include "support/standard_streams.hpp"

namespace onramp {

StandardStreams StandardStreams::prepare() {
  // A reader that has gone, or a file size limit (ulimit -f) that a write
  // would pass, shows up as a failed write with its message, not as a signal
  // that ends the run without one.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // An ignored SIGCHLD, inherited from the parent, would make the system
  // reap ruff by itself and the wait for it fail.
  std::signal(SIGCHLD, SIG_DFL);

  // A standard descriptor that is closed at start-up would be handed to the
  // first pipe opened, and the fragment could then land in ruff's pipe.
  // Holding each such number on /dev/null keeps 0, 1 and 2 what they are
  // meant to be; which were closed is remembered, so that writing to one
  // still fails.
  StandardStreams streams;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      streams.closed_at_start_.at(static_cast<std::size_t>(fd)) = true;
      // open() takes the lowest free number, which is `fd`: the ones below are open.
      if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0) {
        exit_with_failure("failed to open /dev/null", OsError::last().describe());
      }
    }
  }
  return streams;
}

std::optional<OsError> StandardStreams::write(int fd, std::string_view bytes) const {
  if (closed_at_start_.at(static_cast<std::size_t>(fd))) {
    return OsError{EBADF};
  }
  return write_all(fd, bytes);
}

}  // namespace onramp
