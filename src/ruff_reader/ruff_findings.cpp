#include "ruff_findings.hpp"

#include "../ruff_code.hpp"

namespace onramp {

std::vector<Linter> LinterSet::in_catalogue_order() const {
  std::vector<Linter> ordered;
  ordered.reserve(size());
  for (const Linter linter : LinterIter()) {
    if (contains(linter)) {
      ordered.push_back(linter);
    }
  }
  return ordered;
}

void CodeTally::add(const RuffSparseJson& record) {
  const auto found = index_.find(record.code);
  if (found != index_.end()) {
    ++entries_[found->second].count;
    return;
  }
  index_.emplace(record.code, entries_.size());
  entries_.push_back(Entry{record.code, 1});
}

Expected<RuffFindings, UnknownCode> CodeTally::finish() const {
  RuffFindings findings;
  for (const Entry& entry : entries_) {
    if (entry.code == "invalid-syntax") {
      continue;
    }
    findings.problem_count += entry.count;
    const auto code = RuffCode::from_str(entry.code);
    if (!code) {
      return Unexpected{UnknownCode{entry.code}};
    }
    findings.failing_linters.insert(code->linter());
  }
  return findings;
}

}  // namespace onramp
