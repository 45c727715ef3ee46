// ruff-onramp: runs ruff over the project in the current directory with every
// rule selected and prints the [tool.ruff] fragment that ignores the rule
// families failing today. Arguments are ignored.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report.hpp"
#include "ruff_reader/ruff_reader.hpp"
#include "support/output.hpp"

namespace {

// Which standard descriptors were closed when the program started.
using ClosedAtStart = std::array<bool, 3>;

// A standard descriptor that is closed at start-up would be handed to the
// first pipe opened, and the fragment could then land in ruff's pipe. Holding
// each such number on /dev/null keeps 0, 1 and 2 what they are meant to be;
// the caller remembers which were closed, so that writing to one still fails.
ClosedAtStart reserve_standard_descriptors() {
  ClosedAtStart closed{};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      closed.at(static_cast<std::size_t>(fd)) = true;
      // open() takes the lowest free number, which is `fd`: the ones below are open.
      if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0) {
        onramp::exit_with_failure("failed to open /dev/null", onramp::OsError::last().describe());
      }
    }
  }
  return closed;
}

// Writes `lines` to `fd` one by one. A descriptor that was closed at start-up
// fails as a write to it would have, so the lines are not lost without a word.
void print(int fd, std::string_view stream, const std::vector<std::string>& lines, const ClosedAtStart& closed) {
  for (const std::string& line : lines) {
    std::optional<onramp::OsError> error = onramp::OsError{EBADF};
    if (!closed.at(static_cast<std::size_t>(fd))) {
      error = onramp::write_all(fd, line);
    }
    if (error) {
      onramp::exit_with_failure("failed printing to " + std::string(stream), error->describe());
    }
  }
}

}  // namespace

int main() {
  // A reader that has gone, or a file size limit (ulimit -f) that a write
  // would pass, shows up as a failed write with its message, not as a signal
  // that ends the run without one.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // An ignored SIGCHLD, inherited from the parent, would make the system
  // reap ruff by itself and the wait for it fail.
  std::signal(SIGCHLD, SIG_DFL);
  const ClosedAtStart closed = reserve_standard_descriptors();

  const onramp::RuffFindings findings = onramp::read_ruff_findings();
  print(STDOUT_FILENO, "stdout", onramp::fragment_lines(findings.failing_linters, findings.failing_rules_without_code),
        closed);
  print(STDERR_FILENO, "stderr", onramp::summary_lines(findings), closed);
  // ruff's warnings come last: the summary above stands whatever they say.
  print(STDERR_FILENO, "stderr", onramp::ruff_message_lines(findings.ruff_messages), closed);
  return 0;
}
