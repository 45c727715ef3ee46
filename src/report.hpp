// The text a run prints: the [tool.ruff] fragment for standard output and the
// two-line summary for standard error, as whole lines each ending in a line
// feed. Pure formatting; the caller writes the lines.
#pragma once

#include <string>
#include <vector>

#include "ruff_reader/ruff_findings.hpp"

namespace onramp {

// The fragment: the fixed header, one ignore line per failing family in
// catalogue order with its documentation address, one per failing rule that
// has no code, by its name (in the order given), and the closing "]".
[[nodiscard]] std::vector<std::string> fragment_lines(const LinterSet& failing_linters,
                                                      const std::vector<std::string>& failing_rules_without_code = {});

// The summary: the problem count (or that there are none) and the closing
// line; then, when ruff reported syntax errors, a line saying that no ruleset
// can postpone them; then, when it could not read files, a line saying that
// they may be all that puts "E" into the fragment, and what to do.
[[nodiscard]] std::vector<std::string> summary_lines(const RuffFindings& findings);

// The lines after the summary when ruff wrote to its standard error (its
// warnings): one that says so, then its last lines; none when it wrote nothing.
[[nodiscard]] std::vector<std::string> ruff_message_lines(const PrintableLines& ruff_messages);

}  // namespace onramp
