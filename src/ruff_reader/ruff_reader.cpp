#include "ruff_reader/ruff_reader.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "ruff_reader/json_intake.hpp"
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

ReadFailure process_failure(const PathSearch& search, const ProcessError& error) {
  if (error.stage == ProcessError::Stage::Start) {
    return failure_of_start(search, error.os_error);
  }
  return error;
}

// A shell that sends standard output to a settings file of ruff's has made
// or emptied that file (or appends to it) before the program starts: ruff
// would read it as the project's settings, and the fragment would land in it.
std::optional<OutputIsSettings> output_is_settings_file() {
  for (const std::string_view name : kRuffSettingsFiles) {
    if (const std::optional<SameFile> same = same_file(kStandardOutput, std::string(name))) {
      return OutputIsSettings{std::string(name), same->appends};
    }
  }
  return std::nullopt;
}

// The variables ruff is started without that are set here.
std::vector<std::string> unset_variables_that_are_set() {
  std::vector<std::string> set;
  for (const std::string_view name : kRuffUnsetEnvironment) {
    if (std::getenv(std::string(name).c_str()) != nullptr) {
      set.emplace_back(name);
    }
  }
  return set;
}

}  // namespace

Expected<RuffFindings, ReadFailure> collect_ruff_findings() {
  if (std::optional<OutputIsSettings> settings = output_is_settings_file()) {
    return Unexpected<ReadFailure>{*std::move(settings)};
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
    return Unexpected<ReadFailure>{failure_without_start(search)};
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
    return Unexpected<ReadFailure>{*std::move(not_started)};
  }
  RuffRun run{ran.value(), stderr_tail.last_lines(kMostStderrLines), ruff->path, unset_variables_that_are_set()};
  if (std::optional<JsonError> error = intake.finish()) {
    return Unexpected<ReadFailure>{NotRuffJson{*std::move(error), std::move(run)}};
  }
  Expected<RuffFindings, UnknownCode> findings = tally.finish();
  if (!findings) {
    return Unexpected<ReadFailure>{UnreadableCode{findings.error(), intake.panic(), std::move(run)}};
  }
  findings.value().ruff_messages = std::move(run.stderr_lines);
  return std::move(findings).value();
}

}  // namespace onramp
