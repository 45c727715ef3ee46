// Runs ruff once over the current directory with every rule selected and
// reduces its JSON diagnostics to the number of problems and the set of
// failing families. ruff's output is parsed as it arrives and never held
// whole. Its exit status and standard error do not change the findings; the
// end of its standard error is kept for the user (after the summary, or with
// a failure's message, with how ruff ended).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/fixed_ignores.hpp"
#include "ruff_reader/ruff_findings.hpp"
#include "support/expected.hpp"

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

// Why no findings came out of a run: what was being done, what went wrong,
// and what the user should know to mend it.
struct ReadFailure {
  std::string doing;                 // e.g. "failed to execute process"
  std::string description;           // e.g. "No such file or directory (os error 2, NotFound)"
  std::vector<std::string> notes{};  // further lines: how ruff ended, its own words, a hint
};

// Runs kRuffCommand and reads its output. The failures, in the order they
// win: standard output is one of kRuffSettingsFiles in the working folder
// (ruff is not run: it would read the fragment's file as the project's
// settings); a pipe could not be read; ruff could not be started or waited
// for; the output is not ruff's JSON; a code is not a rule code (the first
// such in output order).
[[nodiscard]] Expected<RuffFindings, ReadFailure> collect_ruff_findings();

// collect_ruff_findings(); a failure ends the run with its message.
[[nodiscard]] RuffFindings read_ruff_findings();

}  // namespace onramp
