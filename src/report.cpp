#include "report.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "catalogue/fixed_ignores.hpp"
#include "catalogue/linter.hpp"
#include "messages/failure_notes.hpp"

namespace onramp {
namespace {

constexpr std::string_view kHeader[] = {
    "[tool.ruff]\n",
    "lint.select = [ \"ALL\" ]\n",
    "lint.ignore = [\n",
};

// The quoted entry and its padding fill this many columns, so that every "#"
// stands in the same column, after a fixed ignore and after a family alike.
constexpr std::size_t kEntryWidth = 11;
static_assert(std::ranges::all_of(kFixedIgnores,
                                  [](const FixedIgnore& ignore) { return ignore.code.size() + 3 < kEntryWidth; }),
              "a fixed ignore's entry must leave a space before its \"#\"");

// `  "CODE",   # comment`. An entry too wide for the column (a rule's name)
// is followed by one space.
std::string ignore_line(std::string_view code, std::string_view comment) {
  std::string entry = "\"";
  entry.append(code).append("\",");
  entry.resize(std::max(kEntryWidth, entry.size() + 1), ' ');
  return "  " + entry + "# " + std::string(comment) + "\n";
}

}  // namespace

std::vector<std::string> fragment_lines(const LinterSet& failing_linters,
                                        const std::vector<std::string>& failing_rules_without_code) {
  std::vector<std::string> lines(std::begin(kHeader), std::end(kHeader));
  for (const FixedIgnore& ignore : kFixedIgnores) {
    lines.push_back(ignore_line(ignore.code, ignore.reason));
  }
  for (const Linter linter : failing_linters.in_catalogue_order()) {
    lines.push_back(ignore_line(display_form(linter), generate_rule_url(linter)));
  }
  // A rule without a code is ignored by its name; its page is named for it.
  for (const std::string& name : failing_rules_without_code) {
    lines.push_back(ignore_line(name, std::string(RULES_PAGE_URL) + name));
  }
  lines.emplace_back("]\n");
  return lines;
}

std::vector<std::string> summary_lines(const RuffFindings& findings) {
  std::vector<std::string> lines;
  if (findings.problem_count == 0) {
    lines.emplace_back("This project has no problems, given the above ruleset is in place.\n");
  } else {
    lines.push_back("This project has " + std::to_string(findings.problem_count) +
                    " problems, which can be postponed by the above ruleset.\n");
  }
  lines.emplace_back("That's vantry to migrate to ruff right now.\n");
  for (std::string& note : summary_notes(findings)) {
    lines.push_back(std::move(note) + "\n");
  }
  return lines;
}

std::vector<std::string> ruff_message_lines(const PrintableLines& ruff_messages) {
  std::vector<std::string> lines = ruff_warning_notes(ruff_messages);
  for (std::string& line : lines) {
    line.push_back('\n');
  }
  return lines;
}

}  // namespace onramp
