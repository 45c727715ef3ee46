/*
 * Sorts each diagnostic into a syntax error, a problem of a family, a problem of a rule without a
 * code, or an unknown code, and keeps only counts and sets. Codes come in through add and names of
 * null codes through add_rule_name; both share count_rule_name, so one rule reported either way is
 * a single entry. An unknown code does not stop the counting, but makes finish fail.
 */
#include "ruff_reader/ruff_findings.hpp"

#include <algorithm>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "catalogue/ruff_code.hpp"

namespace onramp {

// Shape alone decides: "B006" fails on its capital, while "panic" and "invalid-syntax" pass, which
// is why callers test for those words separately.
bool is_rule_name(std::string_view text) {
  return !text.empty() && text.size() <= kMostCodeBytes &&
         std::ranges::all_of(text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::vector<Linter> LinterSet::in_catalogue_order() const {
  std::vector<Linter> ordered;
  ordered.reserve(size());
  // Walks the catalogue instead of the set, which is what gives the result its order.
  for (const Linter linter : LinterIter()) {
    if (contains(linter)) {
      ordered.push_back(linter);
    }
  }
  return ordered;
}

namespace {

// What a code stands for, worked out once per distinct code.
struct Meaning {
  enum class Kind : std::uint8_t { Family, IoError, SyntaxError, RuleName, NoRule };
  Kind kind = Kind::NoRule;
  Linter linter{};  // for Family and IoError
};

// The order of the tests matters: "invalid-syntax" also has the shape of a rule name and would
// otherwise count as a problem. E902 is an io error only if it also parses as a rule code, since
// its family is needed.
Meaning meaning_of(const std::string& code) {
  using Kind = Meaning::Kind;
  if (code == kSyntaxErrorName) {
    return {Kind::SyntaxError};
  }
  if (const auto rule_code = RuffCode::from_str(code)) {
    return {code == kIoErrorCode ? Kind::IoError : Kind::Family, rule_code->linter()};
  }
  if (code != kPanicCode && is_rule_name(code)) {
    return {Kind::RuleName};
  }
  return {Kind::NoRule};
}

}  // namespace

struct CodeTally::Memory {
  std::size_t most_remembered = 0;
  boost::unordered_flat_map<std::string, Meaning> meanings;
  boost::unordered_flat_set<std::string> rule_names;
};

CodeTally::CodeTally(std::size_t most_remembered) : memory_(std::make_unique<Memory>()) {
  memory_->most_remembered = most_remembered;
}

// Defined here because unique_ptr can only destroy Memory where its type is complete.
CodeTally::~CodeTally() = default;

void CodeTally::add(const RuffSparseJson& record) {
  // A code that was cut is longer than any rule code or name, whatever its start.
  if (record.cut) [[unlikely]] {
    count_unknown(record.code, record.code_bytes, UnknownCode::Why::TooLong);
    return;
  }
  Meaning meaning;
  if (const auto known = memory_->meanings.find(record.code); known != memory_->meanings.end()) {
    meaning = known->second;
  } else {
    meaning = meaning_of(record.code);
    // A full map changes only the speed: with a limit of 2, a third distinct code is worked out
    // again each time it comes, and counted the same.
    if (memory_->meanings.size() < memory_->most_remembered) {
      memory_->meanings.emplace(record.code, meaning);
    }
  }
  switch (meaning.kind) {
    // Falls through so that one E902 raises io_error_count and problem_count by one each and marks
    // its family as failing.
    case Meaning::Kind::IoError: ++findings_.io_error_count; [[fallthrough]];
    case Meaning::Kind::Family:
      ++findings_.problem_count;
      findings_.failing_linters.insert(meaning.linter);
      return;
    case Meaning::Kind::SyntaxError: ++findings_.syntax_error_count; return;
    case Meaning::Kind::RuleName: count_rule_name(record.code, record.code.size()); return;
    case Meaning::Kind::NoRule: count_unknown(record.code, record.code.size(), UnknownCode::Why::NoRule); return;
  }
}

void CodeTally::add_rule_name(std::string_view name) {
  if (name == kSyntaxErrorName) {
    ++findings_.syntax_error_count;
    return;
  }
  count_rule_name(name, name.size());
}

void CodeTally::count_rule_name(std::string_view name, std::size_t bytes) {
  boost::unordered_flat_set<std::string>& names = memory_->rule_names;
  std::string rule(name);
  // At the limit, a name already held still counts as its rule; only the 1025th distinct one is
  // unknown. count_unknown raises problem_count itself, so returning here avoids counting the
  // diagnostic twice.
  if (names.size() == kMostRulesWithoutCode && !names.contains(rule)) [[unlikely]] {
    count_unknown(name, bytes, UnknownCode::Why::OneRuleTooMany);
    return;
  }
  ++findings_.problem_count;
  names.insert(std::move(rule));
}

void CodeTally::count_unknown(std::string_view code, std::size_t bytes, UnknownCode::Why why) {
  ++findings_.problem_count;
  // Later unknown codes still count as problems but never replace the first, which is copied
  // because the view may point into a reused buffer.
  if (!unknown_) {
    unknown_ = UnknownCode{std::string(code), bytes, why};
  }
}

Expected<RuffFindings, UnknownCode> CodeTally::finish() const {
  if (unknown_) {
    return Unexpected{*unknown_};
  }
  // Works on a copy, so the tally stays unchanged and finish can be called again.
  RuffFindings findings = findings_;
  findings.failing_rules_without_code.assign(memory_->rule_names.begin(), memory_->rule_names.end());
  // The hash set holds each name once but in no fixed order; sorting makes the result repeatable.
  std::ranges::sort(findings.failing_rules_without_code);
  return findings;
}

}  // namespace onramp
