#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <utility>

extern char** environ;  // NOLINT(readability-identifier-naming): POSIX name

namespace onramp {
namespace {

// Owns one descriptor and closes it when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

Expected<Pipe, ProcessError> open_pipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
    return Unexpected{ProcessError{ProcessError::Stage::Start, "pipe2", OsError::last()}};
  }
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }

  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

constexpr std::size_t kReadBufferSize = std::size_t{128} * 1024;

// Reads whichever pipe is ready until both have reached end-of-file.
std::optional<ProcessError> drain(Fd& out, Fd& err, OutputSink& sink) {
  std::vector<char> buffer(kReadBufferSize);
  std::array<pollfd, 2> polled = {pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
  std::array<Fd*, 2> owners = {&out, &err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return ProcessError{ProcessError::Stage::Collect, "poll", OsError::last()};
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) {
        continue;
      }
      const ssize_t got = ::read(polled[i].fd, buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) {
          continue;
        }
        return ProcessError{ProcessError::Stage::Collect, "read", OsError::last()};
      }
      if (got == 0) {
        owners[i]->reset();
        polled[i].fd = -1;
        --open_pipes;
        continue;
      }
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
      if (i == 0) {
        sink.on_stdout(chunk);
      } else {
        sink.on_stderr(chunk);
      }
    }
  }
  return std::nullopt;
}

Expected<int, ProcessError> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return Unexpected{ProcessError{ProcessError::Stage::Wait, "waitpid", OsError::last()}};
    }
  }
  return status;
}

}  // namespace

Expected<int, ProcessError> run_captured(const std::vector<std::string>& argv, OutputSink& sink) {
  auto out = open_pipe();
  if (!out) {
    return Unexpected{out.error()};
  }
  auto err = open_pipe();
  if (!err) {
    return Unexpected{err.error()};
  }

  // Both pipes are close-on-exec; dup2 onto 1 and 2 clears that flag for the
  // child's copies only, so nothing else of ours reaches the child.
  FileActions actions;
  int setup = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (setup == 0) {
    setup = ::posix_spawn_file_actions_adddup2(actions.get(), out->write_end.get(), STDOUT_FILENO);
  }
  if (setup == 0) {
    setup = ::posix_spawn_file_actions_adddup2(actions.get(), err->write_end.get(), STDERR_FILENO);
  }
  if (setup != 0) {
    return Unexpected{ProcessError{ProcessError::Stage::Start, "posix_spawn_file_actions", OsError{setup}}};
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));  // NOLINT(cppcoreguidelines-pro-type-const-cast): POSIX signature
  }
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
  if (spawned != 0) {
    return Unexpected{ProcessError{ProcessError::Stage::Start, "posix_spawnp", OsError{spawned}}};
  }
  // Our copies of the write ends must go, or the pipes never reach end-of-file.
  out->write_end.reset();
  err->write_end.reset();

  std::optional<ProcessError> collect_failure = drain(out->read_end, err->read_end, sink);
  // After a failed read the pipes close here, so a child still writing gets
  // EPIPE instead of blocking, and the wait below cannot hang on a full pipe.
  out->read_end.reset();
  err->read_end.reset();
  Expected<int, ProcessError> status = wait_for(pid);
  if (collect_failure) {
    return Unexpected{*std::move(collect_failure)};
  }
  return status;
}

}  // namespace onramp
