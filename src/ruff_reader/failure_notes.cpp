/*
 * Words the failure of a ruff that did start. describe_end turns the wait status into a sentence,
 * ruff_run_notes puts that sentence ahead of the end of standard error, and the two hint functions
 * choose advice by the JSON failure's cause or by the unknown code. One hint speaks of ruff's
 * "message above", so the hints belong after the notes when printed.
 */
#include "failure_notes.hpp"

#include <sys/wait.h>

#include <cstring>

#include "../linter.hpp"

namespace onramp {
namespace {

constexpr std::string_view kIndent = "    ";
// Applies only to the panic message in unknown_code_hints; ruff_run_notes prints every line it is
// given.
constexpr std::size_t kMostMessageLines = 20;

std::string signal_name(int signal) {
  // The abbreviation comes without its prefix: signal 11 gives "SEGV", shown as "SIGSEGV". An
  // unknown number gives null, which must not reach the std::string constructor.
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation == nullptr ? "an unknown signal" : "SIG" + std::string(abbreviation);
}

}  // namespace

std::string describe_end(int wait_status) {
  // wait_status is the raw value from the wait call, not an exit code, and WEXITSTATUS means
  // something only once WIFEXITED holds. On Linux, exit status 2 arrives as 512, while a raw 2
  // means killed by signal 2.
  if (WIFEXITED(wait_status)) {
    return "ruff exited with status " + std::to_string(WEXITSTATUS(wait_status));
  }
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    return "ruff was killed by signal " + std::to_string(signal) + " (" + signal_name(signal) + ")";
  }
  // Left for a status that is neither an exit nor a death by signal, such as that of a stopped
  // child.
  return "ruff ended with wait status " + std::to_string(wait_status);
}

std::vector<std::string> ruff_run_notes(int wait_status, const StreamTail::Lines& stderr_lines) {
  std::vector<std::string> notes = {describe_end(wait_status)};
  if (stderr_lines.lines.empty()) {
    return notes;
  }
  // Extends the first note in place, giving "ruff exited with status 2; it wrote to standard
  // error:". This has to come before the lines below are added, while back() is still that note.
  notes.back().append(stderr_lines.earlier_left_out ? "; the end of what it wrote to standard error:"
                                                    : "; it wrote to standard error:");
  if (stderr_lines.earlier_left_out) {
    notes.push_back(std::string(kIndent) + "[... earlier lines left out ...]");
  }
  for (const std::string& line : stderr_lines.lines) {
    // An empty line gets no indent, which would only be trailing spaces.
    notes.push_back(line.empty() ? line : std::string(kIndent) + line);
  }
  return notes;
}

std::vector<std::string> json_failure_hints(JsonError::Cause cause, bool ruff_wrote_stderr,
                                            const std::vector<std::string>& command) {
  switch (cause) {
    case JsonError::Cause::NullCode:
      return {"ruff wrote a diagnostic whose code is null: ruff 0.5 to 0.12.7 do that for every syntax error,",
              "and ruff 0.15.18 and newer do it when the project sets `preview = true`. Upgrade ruff to 0.12.8",
              "or newer (`ruff --version` tells yours); from 0.15.18 on, set `preview = false` while you run",
              "ruff-onramp."};
    // The braces confine `line` to this case; without them the jump to the next case would cross
    // its initialisation, which C++ rejects.
    case JsonError::Cause::EmptyOutput: {
      if (ruff_wrote_stderr) {
        return {"ruff printed no diagnostics, and its message above says why: often a setting in pyproject.toml",
                "or ruff.toml that it cannot read. Mend that, then run ruff-onramp again."};
      }
      std::string line;
      for (const std::string& word : command) {
        line.append(line.empty() ? "" : " ").append(word);
      }
      return {"ruff printed nothing at all. To see what it does, run it here by hand:", std::string(kIndent) + line};
    }
    case JsonError::Cause::Malformed: return {};
  }
  return {};
}

std::vector<std::string> unknown_code_hints(std::string_view code, std::string_view panic_message) {
  // Tested first, because "panic" would otherwise be taken for an unknown rule family and answered
  // with advice to upgrade ruff-onramp.
  if (code == "panic") {
    std::vector<std::string> hints = {
        "ruff itself crashed while checking a file: that is a bug in ruff, not a problem in your code."};
    // An empty message adds neither the heading nor any quoted lines.
    if (!panic_message.empty()) {
      StreamTail message(panic_message.size());
      message.append(panic_message);
      hints.emplace_back("ruff's message:");
      for (const std::string& line : message.last_lines(kMostMessageLines).lines) {
        hints.push_back(std::string(kIndent) + line);
      }
    }
    hints.emplace_back("Upgrade ruff, or exclude that file from ruff's checks; ruff's developers collect such");
    hints.emplace_back("crashes at https://github.com/astral-sh/ruff/issues");
    return hints;
  }
  return {"This build of ruff-onramp knows ruff's " + std::to_string(kLinterCount) + " rule families, and `" +
              printable_line(code) + "` belongs to none of them:",
          "ruff is probably newer than ruff-onramp. Upgrade ruff-onramp, or use a ruff release from before",
          "that family was added."};
}

}  // namespace onramp
