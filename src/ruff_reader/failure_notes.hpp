// The further lines of a failure message once ruff has run: how it ended,
// the end of what it wrote to standard error, and a plain hint for each cause
// of failure that is known to come from ruff itself (its version, a setting,
// a crash). Pure formatting; the caller prints the lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ruff_reader/json_error.hpp"
#include "ruff_reader/ruff_findings.hpp"
#include "ruff_reader/ruff_panic.hpp"
#include "support/printable.hpp"
#include "support/process.hpp"

namespace onramp {

// "ruff exited with status 2", "ruff was killed by signal 11 (SIGSEGV)".
[[nodiscard]] std::string describe_end(const ChildEnd& end);

// How ruff ended, then the last lines of its standard error, indented, with
// a note when earlier lines were left out.
[[nodiscard]] std::vector<std::string> ruff_run_notes(const ChildEnd& end, const PrintableLines& stderr_lines);

// The lines after a successful run's summary when ruff wrote to its standard
// error (its warnings); none when it wrote nothing.
[[nodiscard]] std::vector<std::string> ruff_warning_notes(const PrintableLines& stderr_lines);

// What the hints need to know of the run they explain.
struct RuffRun {
  ChildEnd end{ChildEnd::How::Exited, 0};
  bool wrote_stderr = false;        // the lines above show a message of ruff's
  std::string command_by_hand;      // the command line ruff was run with, for the user to repeat
  std::optional<std::string> path;  // the `ruff` on PATH that ran, when it can be told
};

// A hint for a JSON failure of a known cause, or of a ruff that a signal ended.
[[nodiscard]] std::vector<std::string> json_failure_hints(const JsonError& error, const RuffRun& run);

// What to do when standard output is the settings file `name` in the
// working folder, which the shell emptied or created for it, or which it
// `appends` to (>>).
[[nodiscard]] std::vector<std::string> settings_file_output_hints(std::string_view name, bool appends);

// A code as the first line of a failure shows it: terminal-safe, and marked
// where it was cut.
[[nodiscard]] std::string shown_code(const UnknownCode& code);

// For a code that names no known rule family: the line after the failure's
// first line, with the code's length when it was cut (nothing otherwise);
// and the hint, where `panic` is what ruff's "panic" record said, if it had one.
[[nodiscard]] std::vector<std::string> unknown_code_notes(const UnknownCode& code);
[[nodiscard]] std::vector<std::string> unknown_code_hints(const UnknownCode& code, const RuffPanic& panic,
                                                          const RuffRun& run);

}  // namespace onramp
