#include "ruff_reader/ruff_findings.hpp"

#include <algorithm>

#include <boost/unordered/unordered_flat_map.hpp>

#include "catalogue/ruff_code.hpp"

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
  boost::unordered_flat_map<std::string, std::size_t> name_positions;
};

CodeTally::CodeTally() : index_(std::make_unique<Index>()) {}
CodeTally::CodeTally(CodeTally&& other) noexcept = default;
CodeTally& CodeTally::operator=(CodeTally&& other) noexcept = default;
CodeTally::~CodeTally() = default;

void CodeTally::add(const RuffSparseJson& record) {
  const auto [position, inserted] = index_->positions.try_emplace(record.code, entries_.size());
  if (inserted) {
    entries_.push_back(Entry{record.code, 1, record.cut ? record.code_bytes : record.code.size(), record.cut});
  } else {
    ++entries_[position->second].count;
  }
}

void CodeTally::add_rule_name(std::string_view name) {
  const auto [position, inserted] = index_->name_positions.try_emplace(std::string(name), rule_names_.size());
  if (inserted) {
    rule_names_.push_back(Entry{std::string(name), 1, name.size(), false});
  } else {
    ++rule_names_[position->second].count;
  }
}

Expected<RuffFindings, UnknownCode> CodeTally::finish() const {
  RuffFindings findings;
  for (const Entry& rule : rule_names_) {
    if (rule.code == kSyntaxErrorName) {
      findings.syntax_error_count += rule.count;
      continue;
    }
    findings.problem_count += rule.count;
    findings.failing_rules_without_code.push_back(rule.code);
  }
  std::ranges::sort(findings.failing_rules_without_code);
  for (const Entry& entry : entries_) {
    if (entry.code == kSyntaxErrorName) {
      findings.syntax_error_count += entry.count;
      continue;
    }
    findings.problem_count += entry.count;
    // A code that was cut is longer than any rule code, whatever its start.
    const auto code = RuffCode::from_str(entry.code);
    if (entry.cut || !code) {
      return Unexpected{UnknownCode{entry.code, entry.bytes, entry.cut}};
    }
    findings.failing_linters.insert(code->linter());
  }
  return findings;
}

}  // namespace onramp
