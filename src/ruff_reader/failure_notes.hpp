// The further lines of a failure message once ruff has run: how it ended,
// the end of what it wrote to standard error, and a plain hint for each cause
// of failure that is known to come from ruff itself (its version, a setting,
// a crash). Pure formatting; the caller prints the lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json_error.hpp"
#include "printable.hpp"

namespace onramp {

// "ruff exited with status 2", "ruff was killed by signal 11 (SIGSEGV)".
[[nodiscard]] std::string describe_end(int wait_status);

// How ruff ended, then the last lines of its standard error, indented, with a
// note when earlier lines were left out; nothing of the stream when it was empty.
[[nodiscard]] std::vector<std::string> ruff_run_notes(int wait_status, const PrintableLines& stderr_lines);

// A hint for a JSON failure of a known cause, or of a ruff that a signal
// ended (`wait_status`); `ruff_wrote_stderr` tells whether the lines above
// show a message of ruff's. `command_by_hand` is the command line ruff was
// run with, for the user to repeat by hand.
[[nodiscard]] std::vector<std::string> json_failure_hints(const JsonError& error, int wait_status,
                                                          bool ruff_wrote_stderr, std::string_view command_by_hand);

// A hint for a code that names no known rule family; `panic_message` is the
// message of ruff's "panic" record, if it had one.
[[nodiscard]] std::vector<std::string> unknown_code_hints(std::string_view code, std::string_view panic_message);

}  // namespace onramp
