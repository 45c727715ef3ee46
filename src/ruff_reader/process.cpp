#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

// ruff's output can run to hundreds of megabytes. With the default 64 KiB
// pipe ruff blocks whenever we fall 64 KiB behind; a 1 MiB pipe (the most an
// unprivileged process may ask for by default) lets it write further ahead.
// Reads stay at 128 KiB: a chunk that size is still in the cache of the core
// that parses it (with 1 MiB reads the whole run took about 10 % longer).
constexpr std::size_t kReadBufferSize = std::size_t{128} * 1024;
constexpr int kPipeSize = 1024 * 1024;

// Asks for a bigger pipe; keeping the default size is fine when that fails.
void enlarge_pipe(const Fd& fd) {
#ifdef F_SETPIPE_SZ
  (void)::fcntl(fd.get(), F_SETPIPE_SZ, kPipeSize);  // NOLINT(cppcoreguidelines-pro-type-vararg)
#else
  (void)fd;
#endif
}

constexpr std::size_t kStdout = 0;  // the stream index of standard output; 1 is standard error

// Reads whichever pipe is ready until both have reached end-of-file. Each
// read goes into a buffer from `buffers.acquire()`; what was read is handed
// on with `buffers.deliver(stream, data, size)`, and a buffer a read did not
// fill is given back with `buffers.release(data)`.
template <typename Buffers>
std::optional<ProcessError> read_pipes(Fd& out, Fd& err, Buffers& buffers) {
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
      char* const buffer = buffers.acquire();
      const ssize_t got = ::read(polled[i].fd, buffer, kReadBufferSize);
      if (got <= 0) {
        buffers.release(buffer);
      }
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
      buffers.deliver(i, buffer, static_cast<std::size_t>(got));
    }
  }
  return std::nullopt;
}

void deliver_to(OutputSink& sink, std::size_t stream, std::string_view chunk) {
  if (stream == kStdout) {
    sink.on_stdout(chunk);
  } else {
    sink.on_stderr(chunk);
  }
}

// One buffer, handed straight to the sink: reading waits while the sink works.
class DirectBuffer {
 public:
  explicit DirectBuffer(OutputSink& sink) : sink_(sink), buffer_(kReadBufferSize) {}
  char* acquire() { return buffer_.data(); }
  void release(char* /*buffer*/) {}
  void deliver(std::size_t stream, char* buffer, std::size_t size) { deliver_to(sink_, stream, {buffer, size}); }

 private:
  OutputSink& sink_;
  std::vector<char> buffer_;
};

// Buffers passed between a thread that reads the pipes and the calling
// thread, which gives their contents to the sink in the order they were read:
// while the sink parses one chunk, the next ones are already being read.
// Memory stays at kBuffers buffers (2 MiB) however much is read.
class Relay {
 public:
  Relay() {
    for (std::size_t i = 0; i < kBuffers; ++i) {
      buffers_[i].resize(kReadBufferSize);
      free_[i] = buffers_[i].data();
    }
    free_count_ = kBuffers;
  }

  // Reading thread.
  char* acquire() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return free_count_ > 0; });
    return free_[--free_count_];
  }
  void release(char* buffer) {
    const std::lock_guard lock(mutex_);
    free_[free_count_++] = buffer;
    changed_.notify_all();
  }
  void deliver(std::size_t stream, char* buffer, std::size_t size) {
    const std::lock_guard lock(mutex_);
    filled_[(first_filled_ + filled_count_) % kBuffers] = Chunk{stream, buffer, size};
    ++filled_count_;
    changed_.notify_all();
  }
  void finish(std::optional<ProcessError> failure) {
    const std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
    finished_ = true;
    changed_.notify_all();
  }

  // Calling thread: gives each chunk to the sink until the reading thread has
  // finished, and returns how it finished. After a failure the chunks still
  // waiting are dropped, as the run has failed anyway.
  std::optional<ProcessError> pass_on(OutputSink& sink) {
    while (true) {
      Chunk chunk;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return filled_count_ > 0 || finished_; });
        if (failure_ || filled_count_ == 0) {
          return failure_;
        }
        chunk = filled_[first_filled_];
        first_filled_ = (first_filled_ + 1) % kBuffers;
        --filled_count_;
      }
      deliver_to(sink, chunk.stream, {chunk.data, chunk.size});
      release(chunk.data);
    }
  }

 private:
  static constexpr std::size_t kBuffers = 16;

  struct Chunk {
    std::size_t stream = kStdout;
    char* data = nullptr;
    std::size_t size = 0;
  };

  std::array<std::vector<char>, kBuffers> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<char*, kBuffers> free_{};
  std::size_t free_count_ = 0;
  std::array<Chunk, kBuffers> filled_{};  // a ring, oldest at first_filled_
  std::size_t first_filled_ = 0;
  std::size_t filled_count_ = 0;
  bool finished_ = false;
  std::optional<ProcessError> failure_;
};

// Drains both pipes until end-of-file, reading on a second thread so that
// reading and the sink's work overlap. Without a thread to be had, the pipes
// are read on the calling thread.
std::optional<ProcessError> drain(Fd& out, Fd& err, OutputSink& sink) {
  Relay relay;
  std::thread reader;
  try {
    reader = std::thread([&] { relay.finish(read_pipes(out, err, relay)); });
  } catch (const std::system_error&) {
    DirectBuffer direct(sink);
    return read_pipes(out, err, direct);
  }
  std::optional<ProcessError> failure = relay.pass_on(sink);
  reader.join();
  return failure;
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
