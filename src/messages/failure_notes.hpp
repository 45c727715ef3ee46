// The further lines of a failure message once ruff has run: how it ended,
// the end of what it wrote to standard error, and a plain hint for each cause
// of failure that is known to come from ruff itself (its version, a setting,
// a crash), or from how ruff-onramp was run (standard output that is ruff's
// settings file); and the lines after the summary of a run that went well.
// Pure formatting from the facts ruff_reader returns; the caller prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "messages/system_words.hpp"
#include "ruff_reader/json_error.hpp"
#include "ruff_reader/ruff_findings.hpp"
#include "ruff_reader/ruff_panic.hpp"
#include "ruff_reader/ruff_reader.hpp"
#include "support/printable.hpp"
#include "support/process.hpp"

namespace onramp {

// "ruff exited with status 2", "ruff was killed by signal 11 (SIGSEGV)"; on
// Windows, where a crash ends a program with an exception code (an NTSTATUS)
// for its exit code, "ruff crashed with exception 0xC0000005 (access
// violation)" for the codes of kWindowsEnds, and an exit code past 31 bits
// also in hexadecimal.
[[nodiscard]] std::string describe_end(const ChildEnd& end, System system = kThisSystem);

// Whether ruff did not finish: a signal, or on Windows one of the exception
// codes of kWindowsEnds, ended it.
[[nodiscard]] bool ended_abnormally(const ChildEnd& end, System system = kThisSystem);

// How ruff ended, then the last lines of its standard error, indented, with
// a note when earlier lines were left out.
[[nodiscard]] std::vector<std::string> ruff_run_notes(const RuffRun& run, System system = kThisSystem);

// The command ruff was run with, as a user types it to see by hand what ruff
// does here: a variable ruff was started without is left out of that run too
// (`env -u NAME`; on Windows `cmd /c "set NAME=& ..."`, which works the same
// typed into the command prompt or PowerShell).
[[nodiscard]] std::string command_by_hand(const RuffRun& run, System system = kThisSystem);

// The lines after a successful run's summary when ruff wrote to its standard
// error (its warnings); none when it wrote nothing.
[[nodiscard]] std::vector<std::string> ruff_warning_notes(const PrintableLines& stderr_lines);

// The lines the summary ends with, none when there is nothing to say: that
// no ruleset can postpone ruff's syntax errors, and that files ruff could
// not read (E902) may alone be why "E" is ignored, and what to do.
[[nodiscard]] std::vector<std::string> summary_notes(const RuffFindings& findings);

// A hint for a JSON failure of a known cause, or of a ruff that a signal ended.
[[nodiscard]] std::vector<std::string> json_failure_hints(const JsonError& error, const RuffRun& run,
                                                          System system = kThisSystem);

// What to do when standard output is the settings file `name` in the
// working folder, which the shell emptied or created for it, or which it
// `appends` to (>>).
[[nodiscard]] std::vector<std::string> settings_file_output_hints(std::string_view name, bool appends);

// A code as the first line of a failure shows it: terminal-safe, and marked
// where it was cut.
[[nodiscard]] std::string shown_code(const UnknownCode& code);

// For a code that this build cannot read: the line after the failure's first
// line (the code's length when it was cut, how many rules came before one
// too many; nothing otherwise); and the hint, where `panic` is what ruff's
// "panic" record said, if it had one.
[[nodiscard]] std::vector<std::string> unknown_code_notes(const UnknownCode& code);
[[nodiscard]] std::vector<std::string> unknown_code_hints(const UnknownCode& code, const RuffPanic& panic,
                                                          const RuffRun& run);

}  // namespace onramp
