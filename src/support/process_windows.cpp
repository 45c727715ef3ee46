// The Windows half of process.hpp: CreateProcessW with explicit standard
// handles, two pipes read with overlapped I/O on the calling thread, the
// exit code from GetExitCodeProcess, and a Ctrl-C or Ctrl-Break noticed by a
// console control handler while the child runs.
//
// Written against the system's calls rather than Boost.Process v2 (Boost
// 1.81), which does not serve here: its environment header does not compile
// with clang for Windows; it gives the child the overlapped end of each pipe,
// where a child that writes with plain WriteFile calls expects a synchronous
// one; and it starts the child with every inheritable handle of the parent,
// not only the three it means to pass.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/command_line.hpp"
#include "support/process.hpp"
#include "support/windows_search.hpp"
#include "support/windows_text.hpp"

namespace onramp {
namespace {

// Owns one handle and closes it when it goes; null and INVALID_HANDLE_VALUE
// both mean none (CreateFileW and CreateNamedPipeW fail with the one,
// CreateEventW with the other).
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  [[nodiscard]] HANDLE get() const { return handle_; }
  [[nodiscard]] bool is_open() const { return handle_ != nullptr; }
  void reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr) {
      ::CloseHandle(handle_);
    }
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

ProcessError failed(ProcessError::Stage stage, std::string call) {
  return ProcessError{stage, std::move(call), OsError::last()};
}

// ruff's output can run to hundreds of megabytes: a pipe buffer of 1 MiB lets
// ruff write ahead while a piece is parsed, and reads are of 256 KiB, as on
// POSIX systems (BENCHMARKS.md).
constexpr DWORD kReadBufferSize = DWORD{256} * 1024;
constexpr DWORD kPipeBufferSize = DWORD{1024} * 1024;

// A handle the child inherits: only those named in its handle list are.
SECURITY_ATTRIBUTES inheritable() { return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

struct Pipe {
  Handle ours;    // the reading end, overlapped, not inheritable
  Handle childs;  // the writing end, plain, inheritable
};

// An anonymous pipe cannot be read with overlapped I/O, and so cannot be
// waited on together with another: each pipe is a named pipe of one
// instance, overlapped on our end and plain on the child's, as the child
// would have it from a shell. The name is this process's and a counter's;
// FILE_FLAG_FIRST_PIPE_INSTANCE fails on a name already taken, and the next
// number is tried.
Expected<Pipe, ProcessError> open_pipe() {
  static unsigned long serial = 0;
  for (int attempt = 0;; ++attempt) {
    const std::wstring name = L"\\\\.\\pipe\\ruff-onramp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++serial) + L"-" + std::to_wstring(::GetTickCount64());
    Handle ours(::CreateNamedPipeW(name.c_str(),
                                   PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                   kPipeBufferSize, 0, nullptr));
    if (!ours.is_open()) {
      if (::GetLastError() == ERROR_ACCESS_DENIED && attempt < 16) {
        continue;
      }
      return Unexpected{failed(ProcessError::Stage::Start, "CreateNamedPipeW")};
    }
    SECURITY_ATTRIBUTES attributes = inheritable();
    Handle childs(::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &attributes, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!childs.is_open()) {
      return Unexpected{failed(ProcessError::Stage::Start, "CreateFileW")};
    }
    return Pipe{std::move(ours), std::move(childs)};
  }
}

// The inherited environment without the variables named in `unset`, as the
// block CreateProcessW takes: each NAME=value ends with a null, the block
// with one more. Windows compares names without regard to case.
Expected<std::wstring, ProcessError> environment_without(const std::vector<std::string_view>& unset) {
  wchar_t* const block = ::GetEnvironmentStringsW();
  if (block == nullptr) {
    return Unexpected{failed(ProcessError::Stage::Start, "GetEnvironmentStringsW")};
  }
  std::vector<std::wstring> dropped;
  dropped.reserve(unset.size());
  for (const std::string_view name : unset) {
    dropped.push_back(widen(name));
  }
  std::wstring kept;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view variable(entry);
    entry += variable.size() + 1;
    // Entries such as "=C:=C:\work" (the current folder of each drive) start
    // with '=': a name runs to the first '=' after its first character.
    const std::wstring_view name = variable.substr(0, variable.find(L'=', 1));
    const bool drop = std::ranges::any_of(dropped, [&](const std::wstring& unset_name) {
      return ::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), unset_name.data(),
                                    static_cast<int>(unset_name.size()), TRUE) == CSTR_EQUAL;
    });
    if (!drop) {
      kept.append(variable).push_back(L'\0');
    }
  }
  ::FreeEnvironmentStringsW(block);
  if (kept.empty()) {
    kept.push_back(L'\0');
  }
  kept.push_back(L'\0');
  return kept;
}

// The attribute that limits what the child inherits to the handles named.
class InheritedHandles {
 public:
  InheritedHandles() = default;
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles() {
    if (list_ != nullptr) {
      ::DeleteProcThreadAttributeList(list_);
    }
  }

  // `handles` must outlive the start of the child: the list points into it.
  std::optional<ProcessError> set(std::array<HANDLE, 3>& handles) {
    SIZE_T size = 0;
    (void)::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* const list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (::InitializeProcThreadAttributeList(list, 1, 0, &size) == 0) {
      return failed(ProcessError::Stage::Start, "InitializeProcThreadAttributeList");
    }
    list_ = list;
    if (::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                    handles.size() * sizeof(HANDLE), nullptr, nullptr) == 0) {
      return failed(ProcessError::Stage::Start, "UpdateProcThreadAttribute");
    }
    return std::nullopt;
  }

  [[nodiscard]] LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<std::max_align_t> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// One pipe's reading end with its read in flight. The buffer and the
// OVERLAPPED belong to the system while a read is pending, so a reader that
// goes with one pending cancels it and waits for the cancel first.
class Reader {
 public:
  explicit Reader(HANDLE pipe) : pipe_(pipe), buffer_(kReadBufferSize) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    if (pending_) {
      ::CancelIoEx(pipe_, &overlapped_);
      DWORD ignored = 0;
      (void)::GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
    }
  }

  std::optional<ProcessError> open_event() {
    event_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_.is_open()) {
      return failed(ProcessError::Stage::Collect, "CreateEventW");
    }
    return std::nullopt;
  }

  // Starts the next read. A read that completes at once signals the event
  // too, so it is collected by the same wait as one that is pending.
  std::optional<ProcessError> start() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    if (::ReadFile(pipe_, buffer_.data(), kReadBufferSize, nullptr, &overlapped_) != 0 ||
        ::GetLastError() == ERROR_IO_PENDING) {
      pending_ = true;
      return std::nullopt;
    }
    if (::GetLastError() == ERROR_BROKEN_PIPE) {
      open_ = false;
      return std::nullopt;
    }
    return failed(ProcessError::Stage::Collect, "ReadFile");
  }

  // The bytes of a read that has completed, empty while it is pending or
  // once the child's end is closed (then is_open() turns false).
  Expected<std::string_view, ProcessError> collect() {
    DWORD got = 0;
    if (::GetOverlappedResult(pipe_, &overlapped_, &got, FALSE) != 0) {
      pending_ = false;
      return std::string_view(buffer_.data(), got);
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_IO_INCOMPLETE) {
      return std::string_view();
    }
    pending_ = false;
    if (error == ERROR_BROKEN_PIPE) {
      open_ = false;
      return std::string_view();
    }
    return Unexpected{
        ProcessError{ProcessError::Stage::Collect, "GetOverlappedResult", OsError{static_cast<int>(error)}}};
  }

  [[nodiscard]] bool is_open() const { return open_; }
  [[nodiscard]] bool is_pending() const { return pending_; }
  [[nodiscard]] HANDLE event() const { return event_.get(); }

 private:
  HANDLE pipe_;
  Handle event_;
  OVERLAPPED overlapped_{};
  std::vector<char> buffer_;
  bool open_ = true;
  bool pending_ = false;
};

// A Ctrl-C or Ctrl-Break at the console reaches every process attached to
// it, ruff included, and by default ends each at once with the exit code
// STATUS_CONTROL_C_EXIT. Ended so, this program would leave ruff running
// while the shell takes the console back. While ruff runs a console control
// handler takes the two events instead: it keeps the first, and signals an
// event object that drain() waits on beside ruff's pipes. ruff has had the
// event itself and ends by it; drain() reads on until its pipes close, and
// the run then ends as the default handler would have ended it
// (end_by_stop_request). Nothing need be passed on: ruff shares the console
// and the process group (it is started without CREATE_NEW_PROCESS_GROUP),
// and a program with no console gets no such events at all. A Ctrl-C that
// this program inherited as ignored (SetConsoleCtrlHandler(nullptr, TRUE) in
// a parent) never reaches a handler, and ruff inherits that too.
//
// The console's closing, a log-off and a shut-down are left to the default
// handler: the system ends every process on the console a few seconds after
// such an event whatever its handlers do, ruff included, and there is no one
// left to read what this program would write.
constexpr DWORD kNoStopRequest = 0xFFFFFFFF;
std::atomic<DWORD> first_stop_request{kNoStopRequest};
std::atomic<HANDLE> stop_request_event{nullptr};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI note_stop_request(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE;
  }
  DWORD none = kNoStopRequest;
  (void)first_stop_request.compare_exchange_strong(none, event);
  if (const HANDLE noticed = stop_request_event.load(); noticed != nullptr) {
    (void)::SetEvent(noticed);
  }
  return TRUE;
}

// The handler, installed by start() for the time of one run and removed by
// restore() or when this goes.
class StopRequests {
 public:
  StopRequests() = default;
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;
  ~StopRequests() { restore(); }

  std::optional<ProcessError> start() {
    event_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!event_.is_open()) {
      return failed(ProcessError::Stage::Start, "CreateEventW");
    }
    first_stop_request.store(kNoStopRequest);
    stop_request_event.store(event_.get());
    if (::SetConsoleCtrlHandler(note_stop_request, TRUE) == 0) {
      return failed(ProcessError::Stage::Start, "SetConsoleCtrlHandler");
    }
    installed_ = true;
    return std::nullopt;
  }

  // Signalled (and reset by the wait that sees it) when a request comes.
  [[nodiscard]] HANDLE event() const { return event_.get(); }

  // Removes the handler: a Ctrl-C from here on ends this program at once.
  void restore() {
    if (installed_) {
      (void)::SetConsoleCtrlHandler(note_stop_request, FALSE);
      installed_ = false;
    }
  }

  // The first request that came, as a failure of the run; `signal` is the
  // console event (CTRL_C_EVENT or CTRL_BREAK_EVENT).
  [[nodiscard]] static std::optional<ProcessError> stopped() {
    const DWORD first = first_stop_request.load();
    if (first == kNoStopRequest) {
      return std::nullopt;
    }
    return ProcessError{ProcessError::Stage::Stopped, {}, OsError{}, static_cast<int>(first)};
  }

 private:
  Handle event_;
  bool installed_ = false;
};

// Reads whichever pipe has data until both are closed at the child's end, and
// hands each piece to the sink as soon as it is read. Every round looks at
// both readers, so that a flood on one does not starve the other; everything
// happens on the calling thread. A stop request wakes the wait and is
// otherwise left to the child, which has had it too (see StopRequests).
std::optional<ProcessError> drain(HANDLE out, HANDLE err, HANDLE stop_requested, OutputSink& sink) {
  std::array<Reader, 2> readers = {Reader(out), Reader(err)};
  for (Reader& reader : readers) {
    if (std::optional<ProcessError> error = reader.open_event()) {
      return error;
    }
    if (std::optional<ProcessError> error = reader.start()) {
      return error;
    }
  }
  for (;;) {
    std::array<HANDLE, 3> events{};
    DWORD waiting = 0;
    for (const Reader& reader : readers) {
      if (reader.is_open()) {
        events.at(waiting++) = reader.event();
      }
    }
    if (waiting == 0) {
      return std::nullopt;
    }
    events.at(waiting++) = stop_requested;
    if (::WaitForMultipleObjects(waiting, events.data(), FALSE, INFINITE) == WAIT_FAILED) {
      return failed(ProcessError::Stage::Collect, "WaitForMultipleObjects");
    }
    for (std::size_t i = 0; i < readers.size(); ++i) {
      Reader& reader = readers.at(i);
      if (!reader.is_open()) {
        continue;
      }
      const Expected<std::string_view, ProcessError> chunk = reader.collect();
      if (!chunk) {
        return chunk.error();
      }
      if (reader.is_pending()) {
        continue;
      }
      if (!chunk.value().empty()) {
        if (i == 0) {
          sink.on_stdout(chunk.value());
        } else {
          sink.on_stderr(chunk.value());
        }
      }
      if (reader.is_open()) {
        if (std::optional<ProcessError> error = reader.start()) {
          return error;
        }
      }
    }
  }
}

Expected<ChildEnd, ProcessError> wait_for(HANDLE process) {
  if (::WaitForSingleObject(process, INFINITE) == WAIT_FAILED) {
    return Unexpected{failed(ProcessError::Stage::Wait, "WaitForSingleObject")};
  }
  DWORD code = 0;
  if (::GetExitCodeProcess(process, &code) == 0) {
    return Unexpected{failed(ProcessError::Stage::Wait, "GetExitCodeProcess")};
  }
  // A crash ends a Windows program with an exception code (an NTSTATUS such
  // as 0xC0000005) for its exit code: there are no signals.
  return ChildEnd{ChildEnd::How::Exited, code};
}

// A batch file would run through cmd.exe, which reads the command line by
// quoting rules of its own rather than the C runtime's: it is refused as a
// file that is no program (ERROR_BAD_EXE_FORMAT), not started.
bool refused(const std::string& program) { return is_batch_file(program); }

}  // namespace

// What the default console handler does for a Ctrl-C or Ctrl-Break.
void end_by_stop_request(int /*signal*/) { ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT)); }

Expected<ChildEnd, ProcessError> run_captured(const std::string& program, const std::vector<std::string>& argv,
                                              OutputSink& sink, const std::vector<std::string_view>& unset) {
  if (refused(program)) {
    return Unexpected{ProcessError{ProcessError::Stage::Start, "CreateProcessW", OsError{ERROR_BAD_EXE_FORMAT}}};
  }
  SECURITY_ATTRIBUTES attributes = inheritable();
  Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input.is_open()) {
    return Unexpected{failed(ProcessError::Stage::Start, "CreateFileW(NUL)")};
  }
  auto out = open_pipe();
  if (!out) {
    return Unexpected{out.error()};
  }
  auto err = open_pipe();
  if (!err) {
    return Unexpected{err.error()};
  }
  Expected<std::wstring, ProcessError> environment = environment_without(unset);
  if (!environment) {
    return Unexpected{environment.error()};
  }

  std::array<HANDLE, 3> inherited = {input.get(), out->childs.get(), err->childs.get()};
  InheritedHandles handle_list;
  if (std::optional<ProcessError> error = handle_list.set(inherited)) {
    return Unexpected{*std::move(error)};
  }
  StopRequests stops;
  if (std::optional<ProcessError> error = stops.start()) {
    return Unexpected{*std::move(error)};
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = out->childs.get();
  startup.StartupInfo.hStdError = err->childs.get();
  startup.lpAttributeList = handle_list.get();

  // The program is given by its path, so that Windows does not search for it
  // (its search looks in the current folder first); argv[0] stays "ruff".
  const std::wstring application = widen(program);
  std::wstring command_line = widen(windows_command_line(argv));
  // A stop request that came before the start ends the run without it.
  if (std::optional<ProcessError> stopped = StopRequests::stopped()) {
    return Unexpected{*std::move(stopped)};
  }
  PROCESS_INFORMATION started{};
  if (::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, environment.value().data(), nullptr,
                       &startup.StartupInfo, &started) == 0) {
    const ProcessError not_started = failed(ProcessError::Stage::Start, "CreateProcessW");
    stops.restore();
    return Unexpected{StopRequests::stopped().value_or(not_started)};
  }
  const Handle process(started.hProcess);
  ::CloseHandle(started.hThread);
  // Our copies of the child's ends must go, or the pipes never close.
  input.reset();
  out->childs.reset();
  err->childs.reset();

  std::optional<ProcessError> collect_failure = drain(out->ours.get(), err->ours.get(), stops.event(), sink);
  // After a failed read the pipes close here, so a child still writing gets
  // ERROR_NO_DATA instead of blocking, and the wait below cannot hang.
  out->ours.reset();
  err->ours.reset();
  Expected<ChildEnd, ProcessError> end = wait_for(process.get());
  // One that comes after the child's end, up to here, ends the run too.
  stops.restore();
  if (std::optional<ProcessError> stopped = StopRequests::stopped()) {
    return Unexpected{*std::move(stopped)};
  }
  if (collect_failure) {
    return Unexpected{*std::move(collect_failure)};
  }
  return end;
}

}  // namespace onramp
