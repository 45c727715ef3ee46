#include "ruff_findings.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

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

struct CodeTally::Index {
  boost::unordered_flat_map<std::string, std::size_t> positions;
};

CodeTally::CodeTally() : index_(std::make_unique<Index>()) {}
CodeTally::CodeTally(CodeTally&& other) noexcept = default;
CodeTally& CodeTally::operator=(CodeTally&& other) noexcept = default;
CodeTally::~CodeTally() = default;

void CodeTally::add(const RuffSparseJson& record) {
  const auto [position, inserted] = index_->positions.try_emplace(record.code, entries_.size());
  if (inserted) {
    entries_.push_back(Entry{record.code, 1});
  } else {
    ++entries_[position->second].count;
  }
}

Expected<RuffFindings, UnknownCode> CodeTally::finish() const {
  RuffFindings findings;
  for (const Entry& entry : entries_) {
    if (entry.code == "invalid-syntax") {
      findings.syntax_error_count += entry.count;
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
