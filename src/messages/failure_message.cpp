#include "messages/failure_message.hpp"

#include <utility>
#include <variant>

#include "catalogue/ruff_code.hpp"
#include "messages/failure_notes.hpp"
#include "messages/start_failure_notes.hpp"
#include "support/output.hpp"

namespace onramp {
namespace {

// The lines after the first when ruff has run: `before` (what concerns the
// first line itself), how ruff ended and its own words, then the hint.
std::vector<std::string> after_run(std::vector<std::string> before, const RuffRun& run,
                                   const std::vector<std::string>& hints) {
  const std::vector<std::string> run_notes = ruff_run_notes(run);
  before.insert(before.end(), run_notes.begin(), run_notes.end());
  before.insert(before.end(), hints.begin(), hints.end());
  return before;
}

FailureMessage message_of(const OutputIsSettings& failure) {
  return {"standard output is ruff's settings file", failure.file,
          settings_file_output_hints(failure.file, failure.appends)};
}

FailureMessage message_of(const StartFailure& failure) {
  return {"failed to execute process", failure.error.describe(), explain_start_failure(failure)};
}

FailureMessage message_of(const ProcessError& error) {
  switch (error.stage) {
    case ProcessError::Stage::Collect:
      return {"unexpected error while reading ruff's output (" + error.call + ")", error.os_error.describe()};
    // A failed start comes as a StartFailure, with its words; a stop ends
    // the run without any. Should either come as it is, it reads as a start.
    case ProcessError::Stage::Start:
    case ProcessError::Stage::Wait:
    case ProcessError::Stage::Stopped: return {"failed to execute process", error.os_error.describe()};
  }
  return {"failed to execute process", error.os_error.describe()};
}

FailureMessage message_of(const NotRuffJson& failure) {
  return {"Could not read json from ruff.", failure.error.describe(),
          after_run({}, failure.run, json_failure_hints(failure.error, failure.run))};
}

FailureMessage message_of(const UnreadableCode& failure) {
  return {"Could not parse ruff code: '" + shown_code(failure.code) + "'", std::string(ParseRuffCodeError::describe()),
          after_run(unknown_code_notes(failure.code), failure.run,
                    unknown_code_hints(failure.code, failure.panic, failure.run))};
}

}  // namespace

FailureMessage failure_message(const ReadFailure& failure) {
  return std::visit([](const auto& kind) { return message_of(kind); }, failure);
}

RuffFindings read_ruff_findings() {
  Expected<RuffFindings, ReadFailure> findings = collect_ruff_findings();
  if (!findings) {
    const FailureMessage message = failure_message(findings.error());
    exit_with_failure(message.doing, message.description, message.notes);
  }
  return std::move(findings).value();
}

}  // namespace onramp
