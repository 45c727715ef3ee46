// Runs one child process with its output captured. The child's standard input
// is /dev/null; its standard output and standard error are drained together
// from the calling thread until both reach end-of-file, and only then is the
// child waited for. This module reports what went wrong and never ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected.hpp"
#include "support/os_error.hpp"

namespace onramp {

// Receives the child's output as it arrives, in pieces of any size.
class OutputSink {
 public:
  OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;
  virtual ~OutputSink() = default;

  virtual void on_stdout(std::string_view chunk) = 0;
  virtual void on_stderr(std::string_view /*chunk*/) {}
};

struct ProcessError {
  enum class Stage {
    Start,    // the child could not be started, or its pipes or /dev/null opened
    Collect,  // reading or polling its pipes failed
    Wait,     // waiting for its end failed
    Stopped,  // this program was asked to stop (a signal, a Ctrl-C) while the child ran; see run_captured
  };

  Stage stage;
  std::string call;  // the system call that failed, e.g. "posix_spawn"; empty for Stopped
  OsError os_error;
  int signal = 0;  // Stopped: the signal that asked this program to stop (Windows: the console event)
};

// How the child ended, the same on every system.
struct ChildEnd {
  enum class How : std::uint8_t {
    Exited,     // it returned or called exit: `code` is its exit status
    Signalled,  // a signal ended it: `code` is the signal's number
  };

  How how;
  // The exit status (on Windows the 32-bit exit code, an NTSTATUS for a
  // crash), or the signal number.
  std::uint32_t code;
};

// Starts the file `program` (a path, never searched on PATH: the caller
// has chosen it, see support/path_search.hpp) with `argv` as its argument
// list (argv[0] is the name the child sees, which need not be `program`),
// the inherited working directory and the inherited environment without the
// variables named in `unset`. Every descriptor
// this opens is closed on every path, and only the child's three standard
// descriptors are open across the exec. Returns how the child ended.
//
// A request to stop this program (SIGTERM, SIGINT or SIGHUP, unless it was
// inherited as ignored) that comes while this runs is passed on to the child,
// which is then waited for as usual; the result is then Stage::Stopped with
// that signal, also when it came before the start or after the child's end,
// and whatever else went wrong. The caller ends the run with
// end_by_stop_request, writing nothing more. On Windows the requests are a
// Ctrl-C and a Ctrl-Break at the console, which reach the child by
// themselves: the child is only waited for.
[[nodiscard]] Expected<ChildEnd, ProcessError> run_captured(const std::string& program,
                                                            const std::vector<std::string>& argv, OutputSink& sink,
                                                            const std::vector<std::string_view>& unset = {});

// Ends this program by `signal` with its default action, as if it had never
// been caught: the status a parent sees is that signal's. On Windows it ends
// as the default console handler ends a program, with the exit code
// STATUS_CONTROL_C_EXIT (0xC000013A), for either event.
[[noreturn]] void end_by_stop_request(int signal);

}  // namespace onramp
