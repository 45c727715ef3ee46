// Fuzz target: everything that happens to the bytes of ruff's standard output
// once they are out of the pipe. UTF-8 repair, the streaming JSON reader,
// the tally of the findings, code parsing and the printed text.
//
// Layout of an input: the low four bits of the first byte say how many
// piece-size bytes follow (0 to 15); the rest is ruff's output. Each size
// byte b cuts a piece of b + 1 bytes, used in turn until the output is
// spent. Without size bytes the output is fed one byte at a time. A first
// byte of '0' (0x30) therefore reads as "the rest is ruff's output, byte by
// byte", which keeps the seed files legible.
//
// The whole output read at once, read in those pieces and read a byte at a
// time must give the same verdict: the same error message at the same line
// and column, or the same codes with the same counts in the same order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/linter.hpp"
#include "catalogue/ruff_code.hpp"
#include "record_log.hpp"
#include "report.hpp"
#include "ruff_reader/json_intake.hpp"
#include "ruff_reader/ruff_findings.hpp"
#include "support/utf8.hpp"

namespace {

using onramp::CodeTally;
using onramp::JsonError;

// Byte-at-a-time reading is quadratic in nothing, but slow for large inputs;
// beyond this size only the whole and the cut readings are compared.
constexpr std::size_t kByteByByteLimit = std::size_t{1} << 16;

[[noreturn]] void violated(const char* what, std::string_view output) {
  std::fprintf(stderr, "invariant violated: %s (output of %zu bytes)\n", what, output.size());
  std::abort();
}

void require(bool holds, const char* what, std::string_view output) {
  if (!holds) {
    violated(what, output);
  }
}

using Entry = onramp::fuzzing::RecordLog::Entry;

// Hands each record to two tallies: one that remembers what each code
// means, and one that remembers a single code and works out the rest anew.
class BothTallies final : public onramp::RecordSink {
 public:
  void add(const onramp::RuffSparseJson& record) override {
    remembering.add(record);
    forgetful.add(record);
  }
  void add_rule_name(std::string_view name) override {
    remembering.add_rule_name(name);
    forgetful.add_rule_name(name);
  }

  CodeTally remembering;
  CodeTally forgetful{1};
};

// One reading of an output: the error, every record as handed over, and the
// tallies' findings.
struct Reading {
  std::optional<JsonError> error;
  BothTallies tallies;
  onramp::fuzzing::RecordLog log{&tallies};
};

void read_whole(std::string_view output, Reading& reading) {
  reading.error = onramp::read_ruff_json(output, reading.log);
}

// Feeds `output` in pieces cut by `sizes` in turn (a byte each when empty).
void read_cut(std::string_view output, std::span<const std::uint8_t> sizes, Reading& reading) {
  onramp::RuffJsonIntake intake(reading.log);
  std::size_t next_size = 0;
  while (!output.empty()) {
    std::size_t piece = 1;
    if (!sizes.empty()) {
      piece = std::size_t{sizes[next_size]} + 1;
      next_size = (next_size + 1) % sizes.size();
    }
    piece = std::min(piece, output.size());
    intake.feed(output.substr(0, piece));
    output.remove_prefix(piece);
  }
  reading.error = intake.finish();
}

std::string verdict(const Reading& reading) {
  if (reading.error) {
    return "error: " + reading.error->describe();
  }
  std::string text = "accepted:";
  for (const Entry& entry : reading.log.codes()) {
    text.append(" ").append(entry.code).append(" x").append(std::to_string(entry.count));
  }
  for (const Entry& entry : reading.log.rule_names()) {
    text.append(" name ").append(entry.code).append(" x").append(std::to_string(entry.count));
  }
  return text;
}

void require_same(const Reading& expected, const Reading& got, std::string_view output) {
  const bool same = expected.error ? got.error && expected.error->describe() == got.error->describe()
                                   : !got.error && expected.log.codes() == got.log.codes() &&
                                         expected.log.rule_names() == got.log.rule_names();
  if (!same) {
    std::fprintf(stderr, "read whole: %s\nread cut:   %s\n", verdict(expected).c_str(), verdict(got).c_str());
  }
  require(expected.error.has_value() == got.error.has_value(), "same verdict however the output is cut", output);
  if (expected.error) {
    require(expected.error->reason.message == got.error->reason.message, "same error message however the output is cut",
            output);
    require(expected.error->line == got.error->line, "same error line however the output is cut", output);
    require(expected.error->column == got.error->column, "same error column however the output is cut", output);
  } else {
    require(expected.log.codes() == got.log.codes(), "same codes and counts however the output is cut", output);
    require(expected.log.rule_names() == got.log.rule_names(), "same rule names and counts however the output is cut",
            output);
  }
}

// The position names a byte of the output, or one past the end of its line
// for an output that ends too soon.
void check_position(const JsonError& error, std::string_view output) {
  require(error.line >= 1 && error.column >= 1, "positions are 1-based", output);
  std::size_t line_start = 0;
  for (std::size_t line = 1; line < error.line; ++line) {
    const std::size_t newline = output.find('\n', line_start);
    require(newline != std::string_view::npos, "the error line exists", output);
    line_start = newline + 1;
  }
  const std::size_t line_end = std::min(output.find('\n', line_start), output.size());
  require(error.column <= line_end - line_start + 1, "the error column lies within its line", output);
  const std::string described = error.describe();
  const std::string suffix = " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
  require(!error.reason.message.empty() && described == error.reason.message + suffix,
          "the error reads '<message> at line L column C'", output);
  require(error.reason.message.find('\n') == std::string::npos, "the error message is one line", output);
}

void check_accepted(const Reading& reading, std::string_view output) {
  const auto first = output.find_first_not_of(" \t\r\n");
  const auto last = output.find_last_not_of(" \t\r\n");
  require(first != std::string_view::npos && output[first] == '[' && output[last] == ']',
          "an accepted output is an array", output);
  std::size_t records = 0;
  const std::vector<Entry>& entries = reading.log.codes();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    require(onramp::is_valid_utf8(entry.code), "codes reach the sink as well-formed UTF-8", output);
    require(entry.count >= 1, "a code in the log was seen", output);
    for (std::size_t j = 0; j < i; ++j) {
      require(entries[j].code != entry.code, "codes in the log are distinct", output);
    }
    records += entry.count;
  }
  for (const Entry& entry : reading.log.rule_names()) {
    require(!entry.code.empty() && entry.code.size() <= onramp::kMostCodeBytes &&
                entry.code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos,
            "a rule name has the shape of ruff's", output);
    records += entry.count;
  }
  // The smallest record, [""], takes four bytes and a separator.
  require(records * 5 <= output.size() + 1, "no more records than the output can hold", output);
}

// Whether `code` has a rule name's shape, in this target's own words.
bool looks_like_rule_name(const std::string& code) {
  return !code.empty() && code.size() <= onramp::kMostCodeBytes &&
         code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}

// The findings agree with the records: the problem count leaves out
// "invalid-syntax" and nothing else, each family comes from a code, each
// rule without a code from a name, and a failure names the first code in
// output order that is neither a rule code nor a rule's name. Both tallies,
// the one that remembers every code's meaning and the one that does not,
// give those findings.
void check_findings(const Reading& reading, std::string_view output) {
  std::size_t problems = 0;
  std::size_t syntax_errors = 0;
  std::size_t io_errors = 0;
  onramp::LinterSet families;
  std::vector<std::string> rules;
  for (const Entry& entry : reading.log.rule_names()) {
    if (entry.code == "invalid-syntax") {
      syntax_errors += entry.count;
    } else {
      problems += entry.count;
      rules.push_back(entry.code);
    }
  }
  // The first code no rule has, in output order. Only a code can be one: a
  // null code's name is a rule's by the handler's check, and an input of the
  // fuzzer is too short to name more than kMostRulesWithoutCode rules.
  const Entry* unknown = nullptr;
  for (const Entry& entry : reading.log.codes()) {
    require(entry.code.size() <= onramp::kMostCodeBytes, "a code is kept cut when it is long", output);
    if (entry.code == "invalid-syntax") {
      syntax_errors += entry.count;
      continue;
    }
    problems += entry.count;
    const auto code = onramp::RuffCode::from_str(entry.code);
    if (!entry.cut && code) {
      require(code->code() == entry.code, "a parsed code keeps its text", output);
      families.insert(code->linter());
      io_errors += entry.code == "E902" ? entry.count : 0;
    } else if (!entry.cut && entry.code != "panic" && looks_like_rule_name(entry.code)) {
      rules.push_back(entry.code);
    } else if (unknown == nullptr) {
      unknown = &entry;
    }
  }
  std::sort(rules.begin(), rules.end());
  rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
  for (const CodeTally* tally : {&reading.tallies.remembering, &reading.tallies.forgetful}) {
    const auto findings = tally->finish();
    if (unknown != nullptr) {
      require(!findings.has_value() && findings.error().code == unknown->code, "the first unknown code is named",
              output);
      continue;
    }
    require(findings.has_value(), "findings come out when every code parses", output);
    require(findings->problem_count == problems, "the problem count leaves out only invalid-syntax", output);
    require(findings->syntax_error_count == syntax_errors, "the syntax errors are the invalid-syntax", output);
    require(findings->io_error_count == io_errors, "the files ruff could not read are its E902s", output);
    require(findings->failing_linters == families, "the families are those of the codes", output);
    require(findings->failing_rules_without_code == rules, "the rules without a code, sorted, each once", output);

    const std::vector<std::string> fragment =
        onramp::fragment_lines(findings->failing_linters, findings->failing_rules_without_code);
    require(fragment.size() == 7 + families.size() + rules.size(), "one fragment line per family and rule", output);
    for (const std::string& line : fragment) {
      require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1, "whole lines", output);
    }
    const std::size_t said = std::size_t{findings->syntax_error_count > 0} + std::size_t{findings->io_error_count > 0};
    require(onramp::summary_lines(findings.value()).size() == 2 + said,
            "a two-line summary, and a line for each kind of file", output);
  }
}

void check_utf8(std::string_view bytes) {
  const std::string repaired = onramp::repair_utf8(bytes);
  require(onramp::is_valid_utf8(repaired), "repair gives well-formed UTF-8", bytes);
  require(onramp::repair_utf8(repaired) == repaired, "repair leaves well-formed UTF-8 alone", bytes);
  require(onramp::is_valid_utf8(bytes) == (repaired == bytes), "only ill-formed UTF-8 changes", bytes);
}

}  // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::span<const std::uint8_t> input(data, size);
  const std::size_t size_bytes = std::min<std::size_t>(input[0] & 0x0FU, size - 1);
  const std::span<const std::uint8_t> sizes = input.subspan(1, size_bytes);
  const std::span<const std::uint8_t> rest = input.subspan(1 + size_bytes);
  const std::string_view output(reinterpret_cast<const char*>(rest.data()), rest.size());

  Reading whole;
  read_whole(output, whole);
  {
    Reading cut;
    read_cut(output, sizes, cut);
    require_same(whole, cut, output);
  }
  if (!sizes.empty() && output.size() <= kByteByByteLimit) {
    Reading bytewise;
    read_cut(output, {}, bytewise);
    require_same(whole, bytewise, output);
  }
  if (whole.error) {
    check_position(*whole.error, output);
  } else {
    check_accepted(whole, output);
    check_findings(whole, output);
  }
  check_utf8(output);
  return 0;
}
