// The POSIX half of support/process.hpp: posix_spawn with file actions, both
// pipes drained with poll on the calling thread, waitpid at the end.
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// Both ends close-on-exec. macOS before 27 has no pipe2; there the flag is
// set right after pipe(), which leaves no gap for another spawn to inherit
// the ends because the program runs on one thread.
Expected<Pipe, ProcessError> open_pipe() {
  std::array<int, 2> fds{};
#ifdef __APPLE__
  if (::pipe(fds.data()) != 0) {
    return Unexpected{ProcessError{ProcessError::Stage::Start, "pipe", OsError::last()}};
  }
  Pipe ends{Fd(fds[0]), Fd(fds[1])};
  for (const Fd* end : {&ends.read_end, &ends.write_end}) {
    if (::fcntl(end->get(), F_SETFD, FD_CLOEXEC) != 0) {
      return Unexpected{ProcessError{ProcessError::Stage::Start, "fcntl", OsError::last()}};
    }
  }
  return ends;
#else
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
    return Unexpected{ProcessError{ProcessError::Stage::Start, "pipe2", OsError::last()}};
  }
  return Pipe{Fd(fds[0]), Fd(fds[1])};
#endif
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

// ruff's output can run to hundreds of megabytes. With the default 64 KiB
// pipe ruff blocks whenever we fall 64 KiB behind; a 1 MiB pipe (the most an
// unprivileged process may ask for by default) lets it write further ahead.
// Reads of 256 KiB: larger reads made whole runs no faster, smaller ones
// slower (BENCHMARKS.md has the figures).
constexpr std::size_t kReadBufferSize = std::size_t{256} * 1024;

// Asks for a bigger pipe; keeping the default size is fine when that fails.
// Only Linux can (macOS has no F_SETPIPE_SZ).
void enlarge_pipe(const Fd& fd) {
#ifdef F_SETPIPE_SZ
  constexpr int kPipeSize = 1024 * 1024;
  (void)::fcntl(fd.get(), F_SETPIPE_SZ, kPipeSize);
#else
  (void)fd;
#endif
}

// SIGTERM (kill), SIGINT (Ctrl-C, kill -INT) and SIGHUP (the terminal going
// away) ask this program to stop. Ended by one at once, it would leave ruff
// running to the end of its work, writing its cache after the tool is gone.
// While ruff runs they are caught instead: the handler writes the signal's
// number as one byte into a pipe that drain() polls beside ruff's output;
// drain() passes each on to ruff and reads on until ruff's pipes close. The
// run then ends by the first of them (end_by_stop_request), so its status is
// that signal's, as if it had never been caught. A Ctrl-C at a terminal
// reaches ruff by itself too, and ruff gets it twice: it ends by the first.
// A signal inherited as ignored (SIGHUP under nohup, SIGINT in a script's
// background job) is left ignored, for this program and for ruff.
constexpr std::array<int, 3> kStopSignals = {SIGTERM, SIGINT, SIGHUP};

// The write end of the stop requests' pipe, for the handler.
volatile std::sig_atomic_t stop_pipe_write = -1;

// Only async-signal-safe calls: one write of one byte. When the pipe is full,
// the bytes already in it say the same.
void note_stop_request(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  const ssize_t ignored = ::write(stop_pipe_write, &byte, 1);
  (void)ignored;
  errno = saved;
}

// The stop signals caught for the time of one run, and those that came.
// The handlers are installed by start() and the old actions put back by
// restore() or when this goes.
class StopRequests {
 public:
  StopRequests() { sigemptyset(&caught_); }
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;
  ~StopRequests() { restore(); }

  std::optional<ProcessError> start() {
    Expected<Pipe, ProcessError> opened = open_pipe();
    if (!opened) {
      return opened.error();
    }
    pipe_ = std::move(opened).value();
    for (const Fd* end : {&pipe_.read_end, &pipe_.write_end}) {
      const int flags = ::fcntl(end->get(), F_GETFL);
      if (flags < 0 || ::fcntl(end->get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return ProcessError{ProcessError::Stage::Start, "fcntl", OsError::last()};
      }
    }
    stop_pipe_write = pipe_.write_end.get();
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      struct sigaction current {};
      if (::sigaction(kStopSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
        continue;
      }
      struct sigaction noting {};
      noting.sa_handler = note_stop_request;
      noting.sa_flags = SA_RESTART;
      sigemptyset(&noting.sa_mask);
      if (::sigaction(kStopSignals[i], &noting, &old_[i]) != 0) {
        return ProcessError{ProcessError::Stage::Start, "sigaction", OsError::last()};
      }
      installed_[i] = true;
      sigaddset(&caught_, kStopSignals[i]);
    }
    return std::nullopt;
  }

  // The signals caught here, which the child must start with at their defaults.
  [[nodiscard]] const sigset_t& caught() const { return caught_; }
  [[nodiscard]] int fd() const { return pipe_.read_end.get(); }

  // Reads the signals that came since the last call; the first of all is kept.
  std::vector<int> take() {
    std::vector<int> came;
    std::array<unsigned char, 64> bytes{};
    ssize_t got = 0;
    while (pipe_.read_end.is_open() && (got = ::read(fd(), bytes.data(), bytes.size())) != 0) {
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        break;  // EAGAIN: nothing more has come
      }
      came.insert(came.end(), bytes.begin(), bytes.begin() + got);
    }
    if (!came.empty() && !first_) {
      first_ = came.front();
    }
    return came;
  }

  // Puts the old actions back, then takes what came until then.
  void restore() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      if (installed_[i]) {
        (void)::sigaction(kStopSignals[i], &old_[i], nullptr);
        installed_[i] = false;
      }
    }
    (void)take();
  }

  // The first stop signal that came, as a failure of the run.
  [[nodiscard]] std::optional<ProcessError> stopped() const {
    if (!first_) {
      return std::nullopt;
    }
    return ProcessError{ProcessError::Stage::Stopped, {}, OsError{}, *first_};
  }

 private:
  Pipe pipe_;
  std::array<struct sigaction, kStopSignals.size()> old_{};
  std::array<bool, kStopSignals.size()> installed_{};
  sigset_t caught_{};
  std::optional<int> first_;
};

// Reads whichever pipe is ready until both have reached end-of-file, and
// hands each piece to the sink as soon as it is read. Everything happens on
// the calling thread: parsing one piece while ruff writes the next into the
// pipe is all the overlap there is. A stop request that comes meanwhile is
// passed on to the child `pid`, which is not waited for yet and so cannot
// be another process by then.
std::optional<ProcessError> drain(Fd& out, Fd& err, OutputSink& sink, StopRequests& stops, pid_t pid) {
  std::vector<char> buffer(kReadBufferSize);
  std::array<pollfd, 3> polled = {pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0},
                                  pollfd{stops.fd(), POLLIN, 0}};
  std::array<Fd*, 2> owners = {&out, &err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return ProcessError{ProcessError::Stage::Collect, "poll", OsError::last()};
    }
    if (polled[2].revents != 0) {
      for (const int signal : stops.take()) {
        (void)::kill(pid, signal);
      }
    }
    for (std::size_t i = 0; i < owners.size(); ++i) {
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

// This program ignores SIGPIPE and SIGXFSZ so that a failed write is an
// error it can report, and an ignored signal stays ignored across exec. ruff
// is started with their default actions, as it would be from a shell.
class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }

  // `also` are further signals to start at their defaults.
  int reset_signals(const sigset_t& also) {
    sigset_t defaults = also;
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    const int set = ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    return set != 0 ? set : ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
  }

  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

// The inherited environment without the variables named in `unset`.
std::vector<char*> environment_without(const std::vector<std::string_view>& unset) {
  std::vector<char*> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const bool dropped = std::ranges::any_of(unset, [&](std::string_view name) {
      return variable.size() > name.size() && variable.starts_with(name) && variable[name.size()] == '=';
    });
    if (!dropped) {
      kept.push_back(*entry);
    }
  }
  kept.push_back(nullptr);
  return kept;
}

// Without WUNTRACED or WCONTINUED, waitpid reports only an exit or a
// signal's end, so these two cases are all there are.
Expected<ChildEnd, ProcessError> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return Unexpected{ProcessError{ProcessError::Stage::Wait, "waitpid", OsError::last()}};
    }
  }
  if (WIFSIGNALED(status)) {
    return ChildEnd{ChildEnd::How::Signalled, static_cast<std::uint32_t>(WTERMSIG(status))};
  }
  return ChildEnd{ChildEnd::How::Exited, static_cast<std::uint32_t>(WEXITSTATUS(status))};
}

}  // namespace

void end_by_stop_request(int signal) {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  (void)::sigaction(signal, &by_default, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  (void)::raise(signal);
  // Not reached: the signal's default action ends the process.
  ::_exit(128 + signal);
}

Expected<ChildEnd, ProcessError> run_captured(const std::string& program, const std::vector<std::string>& argv,
                                              OutputSink& sink, const std::vector<std::string_view>& unset) {
  auto out = open_pipe();
  if (!out) {
    return Unexpected{out.error()};
  }
  auto err = open_pipe();
  if (!err) {
    return Unexpected{err.error()};
  }
  enlarge_pipe(out->read_end);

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
  StopRequests stops;
  if (std::optional<ProcessError> failed = stops.start()) {
    return Unexpected{*std::move(failed)};
  }
  SpawnAttributes attributes;
  if (const int set = attributes.reset_signals(stops.caught()); set != 0) {
    return Unexpected{ProcessError{ProcessError::Stage::Start, "posix_spawnattr", OsError{set}}};
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));  // the POSIX signature takes char*
  }
  args.push_back(nullptr);

  std::vector<char*> environment = environment_without(unset);

  // A stop request that came before the start ends the run without it.
  (void)stops.take();
  if (std::optional<ProcessError> stopped = stops.stopped()) {
    return Unexpected{*std::move(stopped)};
  }
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), args.data(), environment.data());
  if (spawned != 0) {
    stops.restore();
    return Unexpected{
        stops.stopped().value_or(ProcessError{ProcessError::Stage::Start, "posix_spawn", OsError{spawned}})};
  }
  // Our copies of the write ends must go, or the pipes never reach end-of-file.
  out->write_end.reset();
  err->write_end.reset();

  std::optional<ProcessError> collect_failure = drain(out->read_end, err->read_end, sink, stops, pid);
  // After a failed read the pipes close here, so a child still writing gets
  // EPIPE instead of blocking, and the wait below cannot hang on a full pipe.
  out->read_end.reset();
  err->read_end.reset();
  Expected<ChildEnd, ProcessError> end = wait_for(pid);
  // One that comes after the child's end, up to here, ends the run too.
  stops.restore();
  if (std::optional<ProcessError> stopped = stops.stopped()) {
    return Unexpected{*std::move(stopped)};
  }
  if (collect_failure) {
    return Unexpected{*std::move(collect_failure)};
  }
  return end;
}

}  // namespace onramp
