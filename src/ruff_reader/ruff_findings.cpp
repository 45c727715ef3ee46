#include "ruff_reader/ruff_findings.hpp"

#include <algorithm>

#include <boost/unordered/unordered_flat_map.hpp>

#include "catalogue/ruff_code.hpp"

namespace onramp {

bool is_rule_name(std::string_view text) {
  return !text.empty() && text.size() <= kMostCodeBytes &&
         std::ranges::all_of(text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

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

namespace {

using Positions = boost::unordered_flat_map<std::string, std::size_t>;

// Counts one more of `code` in `entries`, as a new entry last when it is new.
void count(std::vector<CodeTally::Entry>& entries, Positions& positions, const std::string& code, std::size_t bytes,
           bool cut) {
  const auto [position, inserted] = positions.try_emplace(code, entries.size());
  if (inserted) {
    entries.push_back(CodeTally::Entry{code, 1, bytes, cut});
  } else {
    ++entries[position->second].count;
  }
}

}  // namespace

struct CodeTally::Index {
  Positions positions;
  Positions name_positions;
};

CodeTally::CodeTally() : index_(std::make_unique<Index>()) {}
CodeTally::CodeTally(CodeTally&& other) noexcept = default;
CodeTally& CodeTally::operator=(CodeTally&& other) noexcept = default;
CodeTally::~CodeTally() = default;

void CodeTally::add(const RuffSparseJson& record) {
  count(entries_, index_->positions, record.code, record.cut ? record.code_bytes : record.code.size(), record.cut);
}

void CodeTally::add_rule_name(std::string_view name) {
  count(rule_names_, index_->name_positions, std::string(name), name.size(), false);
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
  for (const Entry& entry : entries_) {
    if (entry.code == kSyntaxErrorName) {
      findings.syntax_error_count += entry.count;
      continue;
    }
    findings.problem_count += entry.count;
    // A code that was cut is longer than any rule code or name, whatever its start.
    const auto code = RuffCode::from_str(entry.code);
    if (!entry.cut && code) {
      findings.failing_linters.insert(code->linter());
      if (entry.code == kIoErrorCode) {
        findings.io_error_count += entry.count;
      }
    } else if (!entry.cut && entry.code != kPanicCode && is_rule_name(entry.code)) {
      findings.failing_rules_without_code.push_back(entry.code);
    } else {
      return Unexpected{UnknownCode{entry.code, entry.bytes, entry.cut}};
    }
  }
  // A rule may come both ways, under settings files that differ in preview.
  std::vector<std::string>& rules = findings.failing_rules_without_code;
  std::ranges::sort(rules);
  rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
  return findings;
}

}  // namespace onramp
