// Runs ruff once over the current directory with every rule selected and
// reduces its JSON diagnostics to the number of problems and the set of
// failing families. ruff's output is parsed as it arrives and never held
// whole. Its exit status and standard error do not change the findings; the
// end of its standard error is kept for the user (after the summary, or with
// a failure, with how ruff ended). A failure is returned as facts: the words
// for it are made a layer up (messages/).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalogue/fixed_ignores.hpp"
#include "ruff_reader/json_error.hpp"
#include "ruff_reader/ruff_findings.hpp"
#include "ruff_reader/ruff_panic.hpp"
#include "ruff_reader/start_failure.hpp"
#include "support/expected.hpp"
#include "support/printable.hpp"
#include "support/process.hpp"

namespace onramp {

// The command line ruff is started with: `ruff`, looked up on PATH, with
// every rule, minus the codes the printed ruleset always ignores, as JSON.
// --no-fix and --no-fix-only win over `fix = true` and `fix-only = true` in
// the project's settings, with which ruff would rewrite the project's files
// and report only what it could not fix.
inline const std::vector<std::string> kRuffCommand = [] {
  std::vector<std::string> command = {"ruff", "check", "--select", "ALL"};
  for (const FixedIgnore& ignore : kFixedIgnores) {
    command.emplace_back("--ignore");
    command.emplace_back(ignore.code);
  }
  for (const char* word : {"--no-fix", "--no-fix-only", "--output-format", "json"}) {
    command.emplace_back(word);
  }
  return command;
}();

// The variables of the environment ruff is started without. RUFF_OUTPUT_FILE
// stands for --output-file: with it ruff writes its diagnostics into that
// file, overwriting it, and nothing onto the pipe.
inline const std::vector<std::string_view> kRuffUnsetEnvironment = {"RUFF_OUTPUT_FILE"};

// The files ruff reads as a folder's settings, in the order it prefers them.
inline constexpr std::string_view kRuffSettingsFiles[] = {".ruff.toml", "ruff.toml", "pyproject.toml"};

// How a run of ruff went, as a failure after it needs to tell it.
struct RuffRun {
  ChildEnd end{ChildEnd::How::Exited, 0};
  PrintableLines stderr_lines{};  // the end of what ruff wrote to its standard error, terminal-safe
  std::string path;               // the `ruff` that ran, as found on PATH
  // The variables of kRuffUnsetEnvironment that were set here, and that ruff
  // ran without.
  std::vector<std::string> unset{};
};

// Standard output is `file`, one of kRuffSettingsFiles in the working
// folder, which the shell emptied or created for it, or `appends` to; ruff
// was not run.
struct OutputIsSettings {
  std::string file;
  bool appends = false;
};

// ruff's output is not its JSON diagnostics.
struct NotRuffJson {
  JsonError error;
  RuffRun run;
};

// A code that this build cannot read, and what ruff's "panic" record said,
// if it wrote one.
struct UnreadableCode {
  UnknownCode code;
  RuffPanic panic;
  RuffRun run;
};

// Why no findings came out of a run: ruff was not run (its settings file is
// standard output), could not be started (StartFailure), its pipes could not
// be read or it could not be waited for (ProcessError of Stage::Collect or
// Stage::Wait), or what it wrote could not be read.
using ReadFailure = std::variant<OutputIsSettings, StartFailure, ProcessError, NotRuffJson, UnreadableCode>;

// Runs kRuffCommand and reads its output. The failures, in the order they
// win: standard output is one of kRuffSettingsFiles in the working folder
// (ruff is not run: it would read the fragment's file as the project's
// settings); ruff could not be started; a pipe could not be read or ruff
// waited for; the output is not ruff's JSON; a code is not a rule code (the
// first such in output order). A request to stop this program while ruff
// runs ends it here, by that signal (see run_captured).
[[nodiscard]] Expected<RuffFindings, ReadFailure> collect_ruff_findings();

}  // namespace onramp
