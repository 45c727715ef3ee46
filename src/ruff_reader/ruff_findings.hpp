// The diagnostics of one ruff run, reduced to what the ruleset needs as they
// are read: the number of problems, the failing families and rules, and the
// syntax and io errors. No record is kept per diagnostic, nor per distinct
// code past a fixed number of them, so memory stays flat whatever writes the
// output.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// The most distinct rules without a code that a run may report: more than
// ruff has rules at all (ruff 0.17.7 has five without a code). Past it, the
// output is no ruff's.
inline constexpr std::size_t kMostRulesWithoutCode = 1024;
// The most distinct codes whose meaning a tally keeps once it has worked it
// out: more than ruff has rules, so that ruff's own output resolves each code
// once. Codes past it, which only other programs write, are resolved anew
// each time they come.
inline constexpr std::size_t kMostRememberedCodes = 2048;

// A code that is no rule's, as kept (cut after kMostCodeBytes when longer),
// its whole length in bytes, and why this build cannot read it.
struct UnknownCode {
  enum class Why : std::uint8_t {
    NoRule,          // neither a rule code of a known family nor a rule's name
    TooLong,         // longer than any rule code (kept cut)
    OneRuleTooMany,  // a rule's name past kMostRulesWithoutCode distinct ones
  };

  std::string code;
  std::size_t bytes = 0;
  Why why = Why::NoRule;
};

// What the intake hands each record to.
class RecordSink {
 public:
  RecordSink() = default;
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;
  RecordSink(RecordSink&&) = delete;
  RecordSink& operator=(RecordSink&&) = delete;
  virtual ~RecordSink() = default;

  // One diagnostic, by its code as read.
  virtual void add(const RuffSparseJson& record) = 0;
  // One diagnostic whose code is null, by the name of its rule.
  virtual void add_rule_name(std::string_view name) = 0;
};

// Reduces the diagnostics of a run to its findings as they come, in memory
// that does not grow with the output: what each distinct code stands for is
// remembered for the first kMostRememberedCodes of them, the rules without a
// code for at most kMostRulesWithoutCode, and of the codes that are no rule's
// only the first.
class CodeTally final : public RecordSink {
 public:
  // `most_remembered` codes have their meaning kept; tests take fewer.
  explicit CodeTally(std::size_t most_remembered = kMostRememberedCodes);
  ~CodeTally() override;

  // Counts one diagnostic. "invalid-syntax" (exact, case-sensitive) is a
  // syntax error, not a problem; a code that is a rule's name counts as that
  // rule, as a null code with that name does (ruff writes a rule without a
  // code so when preview is on only in a nested settings file).
  void add(const RuffSparseJson& record) override;
  void add_rule_name(std::string_view name) override;

  // The findings; fails with the first code, in the order ruff wrote them,
  // that is neither a rule code of a known family nor a rule's name ("panic",
  // a crash of ruff's, is none), or that is one rule without a code too many.
  [[nodiscard]] Expected<RuffFindings, UnknownCode> finish() const;

 private:
  struct Memory;  // the codes' meanings and the rules' names (in ruff_findings.cpp)

  // Counts one problem of the rule `name`, which has no code.
  void count_rule_name(std::string_view name, std::size_t bytes);
  // Counts one problem whose code no rule has; the first is kept.
  void count_unknown(std::string_view code, std::size_t bytes, UnknownCode::Why why);

  RuffFindings findings_;
  std::optional<UnknownCode> unknown_;
  std::unique_ptr<Memory> memory_;
};

}  // namespace onramp
