#include "ruff_reader.hpp"

#include <cstdlib>

#include "../output.hpp"
#include "../ruff_code.hpp"
#include "failure_notes.hpp"
#include "json_intake.hpp"
#include "process.hpp"
#include "start_failure.hpp"
#include "stream_tail.hpp"

namespace onramp {
namespace {

// The lines of ruff's standard error shown with a failure, at most.
constexpr std::size_t kMostStderrLines = 20;

// Feeds ruff's standard output straight into the JSON intake and keeps the
// end of its standard error for a failure message.
class IntakeSink final : public OutputSink {
 public:
  IntakeSink(RuffJsonIntake& intake, StreamTail& stderr_tail) : intake_(intake), stderr_tail_(stderr_tail) {}
  void on_stdout(std::string_view chunk) override { intake_.feed(chunk); }
  void on_stderr(std::string_view chunk) override { stderr_tail_.append(chunk); }

 private:
  RuffJsonIntake& intake_;
  StreamTail& stderr_tail_;
};

ReadFailure process_failure(const ProcessError& error) {
  if (error.stage == ProcessError::Stage::Collect) {
    return {"unexpected error while reading ruff's output (" + error.call + ")", error.os_error.describe()};
  }
  ReadFailure failure{"failed to execute process", error.os_error.describe()};
  if (error.stage == ProcessError::Stage::Start) {
    failure.notes = explain_start_failure(error.os_error.number);
  }
  return failure;
}

// kRuffCommand as a user types it, to see by hand what ruff does here. A
// variable that ruff is started without is left out of that run too.
std::string command_by_hand() {
  std::string line;
  for (const std::string_view name : kRuffUnsetEnvironment) {
    if (std::getenv(std::string(name).c_str()) != nullptr) {
      line.append("env -u ").append(name).append(" ");
    }
  }
  for (const std::string& word : kRuffCommand) {
    line.append(word).append(" ");
  }
  line.pop_back();
  return line;
}

}  // namespace

Expected<RuffFindings, ReadFailure> collect_ruff_findings() {
  CodeTally tally;
  RuffJsonIntake intake(tally);
  StreamTail stderr_tail;
  IntakeSink sink(intake, stderr_tail);
  const Expected<int, ProcessError> ran = run_captured(kRuffCommand, sink, kRuffUnsetEnvironment);
  if (!ran) {
    return Unexpected{process_failure(ran.error())};
  }
  const PrintableLines stderr_lines = stderr_tail.last_lines(kMostStderrLines);
  const auto failure = [&](std::string doing, std::string description, const std::vector<std::string>& hints) {
    ReadFailure read_failure{std::move(doing), std::move(description), ruff_run_notes(ran.value(), stderr_lines)};
    read_failure.notes.insert(read_failure.notes.end(), hints.begin(), hints.end());
    return Unexpected{std::move(read_failure)};
  };
  if (const std::optional<JsonError> error = intake.finish()) {
    return failure("Could not read json from ruff.", error->describe(),
                   json_failure_hints(*error, ran.value(), !stderr_lines.lines.empty(), command_by_hand()));
  }
  Expected<RuffFindings, UnknownCode> findings = tally.finish();
  if (!findings) {
    const std::string& code = findings.error().code;
    return failure("Could not parse ruff code: '" + code + "'", std::string(ParseRuffCodeError::describe()),
                   unknown_code_hints(code, intake.panic_message()));
  }
  return std::move(findings).value();
}

RuffFindings read_ruff_findings() {
  Expected<RuffFindings, ReadFailure> findings = collect_ruff_findings();
  if (!findings) {
    exit_with_failure(findings.error().doing, findings.error().description, findings.error().notes);
  }
  return std::move(findings).value();
}

}  // namespace onramp
