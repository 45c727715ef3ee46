// ruff-onramp: runs ruff over the project in the current directory with every
// rule selected and prints the [tool.ruff] fragment that ignores the rule
// families failing today. Arguments are ignored.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output.hpp"
#include "report.hpp"
#include "ruff_reader/ruff_reader.hpp"

namespace {

// A standard descriptor that is closed at start-up would be handed to the
// first pipe opened, and the fragment could then land in ruff's pipe. Holding
// each such number on /dev/null keeps 0, 1 and 2 what they are meant to be.
void reserve_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number, which is `fd`: the ones below are open.
      if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) <
          0) {  // NOLINT(cppcoreguidelines-pro-type-vararg)
        onramp::exit_with_failure("failed to open /dev/null", onramp::OsError::last().describe());
      }
    }
  }
}

// The size of a regular file that is being written at its end, so that what
// a failed print wrote can be taken back: on a nearly full disk the first
// lines of the fragment go through and a later one does not, and the run
// must not leave a partial fragment behind that looks like a whole one. A
// file written anywhere but at its end, or anything that is not a regular
// file, is left alone.
class FileRollback {
 public:
  explicit FileRollback(int fd) : fd_(fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      return;
    }
    const int flags = ::fcntl(fd, F_GETFL);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    // With O_APPEND every write goes to the end, whatever the offset says.
    const off_t at = (flags >= 0 && (flags & O_APPEND) != 0) ? status.st_size : ::lseek(fd, 0, SEEK_CUR);
    if (at == status.st_size) {
      size_ = status.st_size;
    }
  }

  void roll_back() const {
    if (size_ && ::ftruncate(fd_, *size_) == 0) {
      (void)::lseek(fd_, *size_, SEEK_SET);
    }
  }

 private:
  int fd_;
  std::optional<off_t> size_;
};

void print(int fd, std::string_view stream, const std::vector<std::string>& lines) {
  const FileRollback rollback(fd);
  for (const std::string& line : lines) {
    if (const std::optional<onramp::OsError> error = onramp::write_all(fd, line)) {
      rollback.roll_back();
      onramp::exit_with_failure("failed printing to " + std::string(stream), error->describe());
    }
  }
}

}  // namespace

int main() {
  // A reader that has gone, or a file size limit (ulimit -f) that a write
  // would pass, shows up as a failed write, not as a signal that ends the
  // run without its message and with part of the fragment written.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  reserve_standard_descriptors();

  const onramp::RuffFindings findings = onramp::read_ruff_findings();
  print(STDOUT_FILENO, "stdout", onramp::fragment_lines(findings.failing_linters));
  print(STDERR_FILENO, "stderr", onramp::summary_lines(findings.problem_count));
  return 0;
}
