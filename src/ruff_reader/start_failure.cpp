#include "ruff_reader/start_failure.hpp"

#include <utility>

#include "ruff_reader/start_system.hpp"

namespace onramp {
namespace {

using Cause = StartFailure::Cause;
namespace this_system = start_system;

// A failure whose first line is "not found": the input device first, since
// without it nothing starts; else `otherwise`.
StartFailure not_found(StartFailure otherwise) {
  if (this_system::input_device_missing()) {
    return {Cause::NoDevNull, this_system::not_found(), {}, {}};
  }
  return otherwise;
}

}  // namespace

StartFailure failure_without_start(const PathSearch& search) {
  // A file that may not be run is what a shell reports too ("Permission
  // denied"); then a loop of links, then a link to nothing.
  if (const Candidate* refused = search.first_of({CandidateKind::NotExecutable, CandidateKind::Directory})) {
    const Cause cause = refused->kind == CandidateKind::Directory ? Cause::Directory : Cause::NotExecutable;
    return {cause, this_system::access_denied(), refused->path, {}};
  }
  if (const Candidate* loop = search.first_of({CandidateKind::LinkLoop})) {
    return {Cause::LinkLoop, this_system::link_loop(), loop->path, loop->detail};
  }
  if (const Candidate* dangling = search.first_of({CandidateKind::DanglingLink})) {
    return not_found({Cause::DanglingLink, this_system::not_found(), dangling->path, dangling->detail});
  }
  if (std::optional<std::string> environment = this_system::project_environment_ruff()) {
    return not_found({Cause::InProjectOnly, this_system::not_found(), {}, *std::move(environment)});
  }
  return not_found({Cause::NotInstalled, this_system::not_found(), {}, {}});
}

StartFailure failure_of_start(const PathSearch& search, OsError error) {
  const Candidate* chosen = search.chosen_candidate();
  if (chosen == nullptr) {
    return {Cause::Refused, error, {}, {}};
  }
  const Cause cause = this_system::cause_of(*chosen, error);
  // The detail of the candidate: the interpreter, a batch file's cmd.exe.
  std::string detail = cause == Cause::MissingInterpreter || cause == Cause::NotAProgram ? chosen->detail : "";
  StartFailure failure{cause, error, chosen->path, std::move(detail)};
  return this_system::is_not_found(error) ? not_found(std::move(failure)) : failure;
}

std::optional<StartFailure> failure_reported_as_exit(const PathSearch& search) {
  const Candidate* chosen = search.chosen_candidate();
  if (chosen == nullptr) {
    return std::nullopt;
  }
  if (this_system::input_device_missing()) {
    return StartFailure{Cause::NoDevNull, this_system::not_found(), {}, {}};
  }
  switch (chosen->kind) {
    case CandidateKind::MissingInterpreter:
      return StartFailure{Cause::MissingInterpreter, this_system::not_found(), chosen->path, chosen->detail};
    case CandidateKind::NotAProgram:
      return StartFailure{Cause::NotAProgram, this_system::not_a_program(), chosen->path, chosen->detail};
    case CandidateKind::Runnable:
    case CandidateKind::Absent:
    case CandidateKind::DanglingLink:
    case CandidateKind::LinkLoop:
    case CandidateKind::Directory:
    case CandidateKind::NotExecutable: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace onramp
