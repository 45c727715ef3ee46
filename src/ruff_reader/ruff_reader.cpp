#include "ruff_reader/ruff_reader.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "catalogue/ruff_code.hpp"
#include "ruff_reader/failure_notes.hpp"
#include "ruff_reader/json_intake.hpp"
#include "ruff_reader/start_failure.hpp"
#include "support/output.hpp"
#include "support/path_search.hpp"
#include "support/process.hpp"
#include "support/same_file.hpp"
#include "support/stream_tail.hpp"

namespace onramp {
namespace {

// The lines of ruff's standard error shown, at most.
constexpr std::size_t kMostStderrLines = 20;
// The exit status of a child that could not run the program it was to start.
constexpr std::uint32_t kExitCommandNotRun = 127;

// Feeds ruff's standard output straight into the JSON intake and keeps the
// end of its standard error for the user, and whether ruff wrote anything.
class IntakeSink final : public OutputSink {
 public:
  IntakeSink(RuffJsonIntake& intake, StreamTail& stderr_tail) : intake_(intake), stderr_tail_(stderr_tail) {}
  void on_stdout(std::string_view chunk) override {
    wrote_ = true;
    intake_.feed(chunk);
  }
  void on_stderr(std::string_view chunk) override {
    wrote_ = true;
    stderr_tail_.append(chunk);
  }
  [[nodiscard]] bool wrote() const { return wrote_; }

 private:
  RuffJsonIntake& intake_;
  StreamTail& stderr_tail_;
  bool wrote_ = false;
};

// A C library that starts a child before it knows whether the exec works
// (glibc before 2.24) reports a failed start as an exit status of 127 with
// nothing written. When the file that was started says why it could not
// run, that is the failure, as any other C library reports it.
std::optional<StartFailure> start_failure_reported_as_exit(const PathSearch& search, const ChildEnd& end, bool wrote) {
  if (wrote || end.how != ChildEnd::How::Exited || end.code != kExitCommandNotRun) {
    return std::nullopt;
  }
  return failure_reported_as_exit(search);
}

ReadFailure start_failure(const StartFailure& failure) {
  return {"failed to execute process", failure.error.describe(), explain_start_failure(failure)};
}

ReadFailure process_failure(const PathSearch& search, const ProcessError& error) {
  if (error.stage == ProcessError::Stage::Collect) {
    return {"unexpected error while reading ruff's output (" + error.call + ")", error.os_error.describe()};
  }
  if (error.stage == ProcessError::Stage::Start) {
    return start_failure(failure_of_start(search, error.os_error));
  }
  return {"failed to execute process", error.os_error.describe()};
}

// A shell that sends standard output to a settings file of ruff's has made
// or emptied that file (or appends to it) before the program starts: ruff
// would read it as the project's settings, and the fragment would land in it.
std::optional<ReadFailure> output_is_settings_file() {
  for (const std::string_view name : kRuffSettingsFiles) {
    if (const std::optional<SameFile> same = same_file(kStandardOutput, std::string(name))) {
      return ReadFailure{"standard output is ruff's settings file", std::string(name),
                         settings_file_output_hints(name, same->appends)};
    }
  }
  return std::nullopt;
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
  if (std::optional<ReadFailure> settings = output_is_settings_file()) {
    return Unexpected{*std::move(settings)};
  }
  CodeTally tally;
  RuffJsonIntake intake(tally);
  StreamTail stderr_tail;
  IntakeSink sink(intake, stderr_tail);
  // The `ruff` a shell would run here, searched once: the start and, when
  // it fails, the explanation both read this one search.
  const PathSearch search = search_path(kRuffCommand[0]);
  const Candidate* ruff = search.chosen_candidate();
  if (ruff == nullptr) {
    return Unexpected{start_failure(failure_without_start(search))};
  }
  const Expected<ChildEnd, ProcessError> ran = run_captured(ruff->path, kRuffCommand, sink, kRuffUnsetEnvironment);
  if (!ran) {
    if (ran.error().stage == ProcessError::Stage::Stopped) {
      // ruff has got the signal and ended; this run ends by it too, without a word.
      end_by_stop_request(ran.error().signal);
    }
    return Unexpected{process_failure(search, ran.error())};
  }
  if (std::optional<StartFailure> not_started = start_failure_reported_as_exit(search, ran.value(), sink.wrote())) {
    return Unexpected{start_failure(*not_started)};
  }
  const PrintableLines stderr_lines = stderr_tail.last_lines(kMostStderrLines);
  const auto run = [&] { return RuffRun{ran.value(), !stderr_lines.lines.empty(), command_by_hand(), ruff->path}; };
  const auto failure = [&](std::string doing, std::string description, std::vector<std::string> notes,
                           const std::vector<std::string>& hints) {
    const std::vector<std::string> run_notes = ruff_run_notes(ran.value(), stderr_lines);
    notes.insert(notes.end(), run_notes.begin(), run_notes.end());
    notes.insert(notes.end(), hints.begin(), hints.end());
    return Unexpected{ReadFailure{std::move(doing), std::move(description), std::move(notes)}};
  };
  if (const std::optional<JsonError> error = intake.finish()) {
    return failure("Could not read json from ruff.", error->describe(), {}, json_failure_hints(*error, run()));
  }
  Expected<RuffFindings, UnknownCode> findings = tally.finish();
  if (!findings) {
    const UnknownCode& code = findings.error();
    return failure("Could not parse ruff code: '" + shown_code(code) + "'", std::string(ParseRuffCodeError::describe()),
                   unknown_code_notes(code), unknown_code_hints(code, intake.panic(), run()));
  }
  findings.value().ruff_messages = stderr_lines;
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
