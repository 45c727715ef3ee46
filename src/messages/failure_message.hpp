// What the program says when a run fails: the fixed first line, in two parts
// ("<doing>: <description>"), and the lines after it. Made here, once, from
// the failure that ruff_reader returns as facts.
#pragma once

#include <string>
#include <vector>

#include "ruff_reader/ruff_reader.hpp"

namespace onramp {

struct FailureMessage {
  std::string doing;                 // e.g. "failed to execute process"
  std::string description;           // e.g. "No such file or directory (os error 2, NotFound)"
  std::vector<std::string> notes{};  // further lines: how ruff ended, its own words, a hint
};

// The message for `failure`, every kind of which has its own first line.
[[nodiscard]] FailureMessage failure_message(const ReadFailure& failure);

// collect_ruff_findings(); a failure ends the run with its message.
[[nodiscard]] RuffFindings read_ruff_findings();

}  // namespace onramp
