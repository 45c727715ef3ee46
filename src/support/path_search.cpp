/*
 * Two linear scans over the candidates in their stored order, so the earliest match wins.
 */
#include "support/path_search.hpp"

#include <algorithm>

namespace onramp {

const Candidate* PathSearch::first_of(std::initializer_list<CandidateKind> kinds) const {
  const auto found = std::ranges::find_if(
      candidates, [&](const Candidate& candidate) { return std::ranges::find(kinds, candidate.kind) != kinds.end(); });
  // Points into `candidates`, so it holds only while that vector lives and is not reallocated.
  return found == candidates.end() ? nullptr : &*found;
}

std::optional<std::size_t> first_to_run(const std::vector<Candidate>& candidates) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    switch (candidates[i].kind) {
      case CandidateKind::Runnable:
      case CandidateKind::MissingInterpreter:
      case CandidateKind::NotAProgram: return i;
      case CandidateKind::Absent:
      case CandidateKind::DanglingLink:
      case CandidateKind::LinkLoop:
      case CandidateKind::Directory:
      // This break leaves the switch, not the loop: Absent, Directory, Runnable gives index 2.
      case CandidateKind::NotExecutable: break;
    }
  }
  return std::nullopt;
}

}  // namespace onramp
