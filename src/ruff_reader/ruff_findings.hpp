// The diagnostics of one ruff run, reduced to what the ruleset needs: the
// distinct codes with their counts while reading, then the number of problems
// and the set of failing families. No record is kept per diagnostic, so a
// million diagnostics of 200 rules cost 200 entries.
#pragma once

#include <bitset>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/linter.hpp"
#include "support/expected.hpp"
#include "support/printable.hpp"

namespace onramp {

// The longest code, or rule name of a diagnostic whose code is null, that is
// kept whole. ruff's codes run to 8 bytes and its rule names to 53; a longer
// one is no rule's, and is kept cut.
inline constexpr std::size_t kMostCodeBytes = 128;

// One diagnostic as read from ruff's output: its code after JSON unescaping
// and UTF-8 repair, e.g. "B006" or "invalid-syntax"; a code longer than
// kMostCodeBytes is cut there (at the end of a character) and marked so.
struct RuffSparseJson {
  std::string code;
  std::size_t code_bytes = 0;  // the whole code's length as ruff wrote it, in bytes
  bool cut = false;
};

// The name of the rule ruff writes, with a null code, for a file it cannot parse.
inline constexpr std::string_view kSyntaxErrorName = "invalid-syntax";

// The code of io-error, which ruff reports for each file it cannot read (not
// UTF-8, no read permission, a dangling or looping link), in family E.
inline constexpr std::string_view kIoErrorCode = "E902";

// The code of ruff's record of a crash of its own; no rule's name.
inline constexpr std::string_view kPanicCode = "panic";

// Whether `text` has the shape of a ruff rule name: 1 to kMostCodeBytes bytes
// of lowercase ASCII letters, digits and "-". No rule code has that shape.
[[nodiscard]] bool is_rule_name(std::string_view text);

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
  // The rules that have no code and reported problems, by name, sorted and
  // each once: ruff writes their diagnostics with a null code and the rule's
  // name, or with the name as the code.
  std::vector<std::string> failing_rules_without_code;
  // The "invalid-syntax" diagnostics left out of problem_count (by code, or
  // by name with a null code): files ruff cannot parse, which no ruleset can ignore.
  std::size_t syntax_error_count = 0;
  // The "E902" (io-error) diagnostics among the problems: files ruff could
  // not read, which may alone put all of family E into the fragment.
  std::size_t io_error_count = 0;
  // The end of what ruff wrote to its standard error, terminal-safe: its
  // warnings, which do not change the findings but are the user's to see.
  PrintableLines ruff_messages{};
};

// A code that names no catalogued family or has no valid number, as kept
// (cut after kMostCodeBytes when longer), and its whole length in bytes.
struct UnknownCode {
  std::string code;
  std::size_t bytes = 0;
  bool cut = false;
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
  // Counts one diagnostic whose code is null, by the name of its rule.
  void add_rule_name(std::string_view name);

  // Drops "invalid-syntax" (exact, case-sensitive, as a code or a rule's
  // name), counts the rest and resolves each distinct code to its family. A
  // code that is a rule's name counts as that rule, as a null code with that
  // name does: ruff writes a rule without a code so when preview is on only
  // in a nested settings file. Fails with the first code, in the order ruff
  // wrote them, that is neither a rule code nor a rule's name ("panic", a
  // crash of ruff's, is none).
  [[nodiscard]] Expected<RuffFindings, UnknownCode> finish() const;

  struct Entry {
    std::string code;
    std::size_t count;
    std::size_t bytes = 0;  // the code's whole length as ruff wrote it
    bool cut = false;       // the code is longer than kMostCodeBytes, and was cut
  };
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  // The rules of null-code diagnostics by name, in first-seen order.
  [[nodiscard]] const std::vector<Entry>& rule_names() const { return rule_names_; }

 private:
  struct Index;  // each code's and each name's position in its vector (in ruff_findings.cpp)

  std::vector<Entry> entries_;
  std::vector<Entry> rule_names_;
  std::unique_ptr<Index> index_;
};

}  // namespace onramp
