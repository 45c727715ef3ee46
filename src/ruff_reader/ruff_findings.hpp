// The diagnostics of one ruff run, reduced to what the ruleset needs: the
// distinct codes with their counts while reading, then the number of problems
// and the set of failing families. No record is kept per diagnostic, so a
// million diagnostics of 200 rules cost 200 entries.
#pragma once

#include <bitset>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "../expected.hpp"
#include "../linter.hpp"

namespace onramp {

// One diagnostic as read from ruff's output: its code after JSON unescaping
// (and UTF-8 repair), e.g. "B006" or "invalid-syntax".
struct RuffSparseJson {
  std::string code;
};

// A set of families; iteration order is catalogue order.
class LinterSet {
 public:
  void insert(Linter linter) { members_.set(position(linter)); }
  [[nodiscard]] bool contains(Linter linter) const { return members_.test(position(linter)); }
  [[nodiscard]] std::size_t size() const { return members_.count(); }
  [[nodiscard]] bool empty() const { return members_.none(); }
  [[nodiscard]] std::vector<Linter> in_catalogue_order() const;

  bool operator==(const LinterSet&) const = default;

 private:
  std::bitset<kLinterCount> members_;
};

struct RuffFindings {
  std::size_t problem_count = 0;  // diagnostics other than "invalid-syntax"
  LinterSet failing_linters;
  // The "invalid-syntax" diagnostics left out of problem_count: files ruff
  // cannot parse, which no ruleset can ignore.
  std::size_t syntax_error_count = 0;
};

// A code that names no catalogued family or has no valid number.
struct UnknownCode {
  std::string code;
};

// Counts the diagnostics of a run by distinct code, in first-seen order.
// Move-only; a tally that was moved from may only be assigned to or destroyed.
class CodeTally {
 public:
  CodeTally();
  CodeTally(CodeTally&& other) noexcept;
  CodeTally& operator=(CodeTally&& other) noexcept;
  ~CodeTally();

  // Counts one diagnostic; a code not seen before gets a new entry, last.
  void add(const RuffSparseJson& record);

  // Drops "invalid-syntax" (exact, case-sensitive), counts the rest and
  // resolves each distinct code to its family. Fails with the first code, in
  // the order ruff wrote them, that does not parse as a rule code.
  [[nodiscard]] Expected<RuffFindings, UnknownCode> finish() const;

  struct Entry {
    std::string code;
    std::size_t count;
  };
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

 private:
  struct Index;  // each code's position in entries_ (in ruff_findings.cpp)

  std::vector<Entry> entries_;
  std::unique_ptr<Index> index_;
};

}  // namespace onramp
