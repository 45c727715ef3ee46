#include "ruff_reader.hpp"

#include <cerrno>

#include "../output.hpp"
#include "../ruff_code.hpp"
#include "json_intake.hpp"
#include "process.hpp"

namespace onramp {
namespace {

// Feeds ruff's standard output straight into the JSON intake; its standard
// error is drained and dropped.
class IntakeSink final : public OutputSink {
 public:
  explicit IntakeSink(RuffJsonIntake& intake) : intake_(intake) {}
  void on_stdout(std::string_view chunk) override { intake_.feed(chunk); }

 private:
  RuffJsonIntake& intake_;
};

ReadFailure process_failure(const ProcessError& error) {
  if (error.stage == ProcessError::Stage::Collect) {
    return {"unexpected error while reading ruff's output (" + error.call + ")", error.os_error.describe()};
  }
  ReadFailure failure{"failed to execute process", error.os_error.describe(), ""};
  if (error.stage == ProcessError::Stage::Start && error.os_error.number == ENOENT) {
    failure.hint = "ruff-onramp runs `ruff` from PATH; is ruff installed? https://docs.astral.sh/ruff/installation/";
  }
  return failure;
}

}  // namespace

Expected<RuffFindings, ReadFailure> collect_ruff_findings(const std::vector<std::string>& command) {
  CodeTally tally;
  RuffJsonIntake intake(tally);
  IntakeSink sink(intake);
  const Expected<int, ProcessError> ran = run_captured(command, sink);
  if (!ran) {
    return Unexpected{process_failure(ran.error())};
  }
  if (const std::optional<JsonError> error = intake.finish()) {
    return Unexpected{ReadFailure{"Could not read json from ruff.", error->describe()}};
  }
  Expected<RuffFindings, UnknownCode> findings = tally.finish();
  if (!findings) {
    return Unexpected{ReadFailure{"Could not parse ruff code: '" + findings.error().code + "'",
                                  std::string(ParseRuffCodeError::describe())}};
  }
  return std::move(findings).value();
}

RuffFindings read_ruff_findings() {
  Expected<RuffFindings, ReadFailure> findings = collect_ruff_findings(kRuffCommand);
  if (!findings) {
    exit_with_failure(findings.error().doing, findings.error().description, findings.error().hint);
  }
  return std::move(findings).value();
}

}  // namespace onramp
