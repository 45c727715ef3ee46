// ruff-onramp: runs ruff over the project in the current directory with every
// rule selected and prints the [tool.ruff] fragment that ignores the rule
// families failing today. Arguments are ignored.
#include <string>
#include <string_view>
#include <vector>

#include "messages/failure_message.hpp"
#include "report.hpp"
#include "support/output.hpp"
#include "support/standard_streams.hpp"

namespace {

// Writes `lines` to `fd` one by one; the first that fails ends the run.
void print(const onramp::StandardStreams& streams, int fd, std::string_view stream,
           const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (const std::optional<onramp::OsError> error = streams.write(fd, line)) {
      onramp::exit_with_failure("failed printing to " + std::string(stream), error->describe());
    }
  }
}

}  // namespace

int main() {
  // Before anything opens a pipe or meets a reader that has gone.
  const onramp::StandardStreams streams = onramp::StandardStreams::prepare();

  const onramp::RuffFindings findings = onramp::read_ruff_findings();
  print(streams, onramp::kStandardOutput, "stdout",
        onramp::fragment_lines(findings.failing_linters, findings.failing_rules_without_code));
  print(streams, onramp::kStandardError, "stderr", onramp::summary_lines(findings));
  // ruff's warnings come last: the summary above stands whatever they say.
  print(streams, onramp::kStandardError, "stderr", onramp::ruff_message_lines(findings.ruff_messages));
  return 0;
}
