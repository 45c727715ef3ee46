// The intake and the tally behind it, on outputs read whole and cut at every
// place: the counts and families of what is ruff's JSON, the message, place
// and cause of what is not, and the message of ruff's own crash.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ruff_reader/json_intake.hpp"
#include "ruff_reader/ruff_findings.hpp"

namespace onramp {
namespace {

// The same verdict must come out however the output is cut. Reads `output`
// whole, and then in pieces of every size that cuts it at least once, as a
// pipe would, each time with a fresh intake and tally; after each reading,
// calls `check(intake, tally, error)` with the error that finish() gave.
template <typename Check>
void at_every_cut(std::string_view output, const Check& check) {
  // A piece of 0 stands for the whole output at once.
  for (std::size_t piece = 0; piece == 0 || piece < output.size(); ++piece) {
    // Without this a failure inside the check would not say which cut broke it, since the same
    // assertions run for all sizes of one output.
    SCOPED_TRACE(piece == 0 ? std::string("whole") : "pieces of " + std::to_string(piece));
    // The tally has to outlive the intake, which puts what it reads into it, so it is declared
    // first. Both are new for each size; a tally kept across readings would add the counts of one
    // cut to the next.
    CodeTally tally;
    RuffJsonIntake intake(tally);
    // An empty output gives a step of 0, which cannot loop forever because the loop below then has
    // nothing to do. Such an output is read once, with no feed() at all, and finish() alone must
    // report it.
    const std::size_t step = piece == 0 ? output.size() : piece;
    // Feeding goes on to the end even after a byte that is already wrong. In "error: x" the first
    // byte is the bad one, yet the rest still arrives, so the intake must hold on to its first
    // error and not let later bytes replace it.
    for (std::size_t at = 0; at < output.size(); at += step) {
      // substr() stops at the end of the output, so the last piece may be shorter: 8 bytes in
      // pieces of 3 arrive as 3, 3 and 2.
      intake.feed(output.substr(at, step));
    }
    // Called once, after the last piece. Only here can an output that stops too early be told from
    // one whose next piece has yet to come.
    const std::optional<JsonError> error = intake.finish();
    // An ASSERT that fails inside a check lambda returns from that lambda only, so the remaining
    // sizes are still read and reported.
    check(intake, tally, error);
  }
}

// Builds the expected set to compare with what the tally found. A case with no failing family
// passes {} instead.
LinterSet set_of(std::initializer_list<Linter> linters) {
  LinterSet set;
  for (const Linter linter : linters) {
    set.insert(linter);
  }
  return set;
}

// One record in ruff's own shape, pretty-printed as ruff writes it.
std::string ruff_record(std::string_view code, bool with_fix) {
  // The fix is a member the intake has to skip. Given as an object, it holds nested arrays and
  // objects and a "message" of its own, none of which may be taken for members of the record
  // around it.
  std::string fix = with_fix ? R"({
      "applicability": "safe",
      "edits": [
        {
          "content": "",
          "end_location": {"column": 1, "row": 4},
          "location": {"column": 1, "row": 3}
        }
      ],
      "message": "Remove unused import"
    })"
                             : "null";
  // The code is pasted in as it is, so it must be text that needs no JSON escaping. The escapes in
  // the message reach the parser unprocessed, because a raw string leaves them alone. No comma or
  // line feed ends the record; the caller puts those between records.
  return R"(  {
    "cell": null,
    "code": ")" +
         std::string(code) + R"(",
    "end_location": {"column": 12, "row": 3},
    "filename": "/home/dev/project/src/pkg/module_with_a_long_name.py",
    "fix": )" +
         fix + R"(,
    "location": {"column": 8, "row": 3},
    "message": "`os` imported but unused \u00e9 \"quoted\"",
    "noqa_row": 3,
    "url": "https://docs.astral.sh/ruff/rules/unused-import"
  })";
}

// What the tally makes of a record depends on its code, or on its name where the code is null.
// Members inside nested values do not count as the record's own:
// {"a":[1,{"code":2}],"code":"E501"} is one problem of family E, and the inner number is no error.
TEST(RuffJsonIntake, CountsAndFamiliesOfWellFormedOutputs) {
  struct Case {
    std::string_view desc;
    // Owned, unlike the description, because some cases join their output from temporary strings,
    // and a view of one would dangle once the table is built.
    std::string output;
    // Counts records, not distinct rules, so B006 twice and B008 once make 3. Syntax errors are
    // left out: three pretty-printed records, one of them invalid-syntax, give 2 here and 1 below.
    std::size_t count;
    LinterSet families;
    std::vector<std::string> rules_without_code = {};
    std::size_t syntax_errors = 0;
  };
  // The deep case stays under the limit of 1000 levels: its 900 brackets sit inside the outer
  // array and the record, which makes 902.
  const Case cases[] = {
      {"empty array", "[]", 0, {}},
      {"empty array in whitespace", " \t\r\n[ \n\t\r]\r\n \t", 0, {}},
      {"only syntax errors", R"([{"code": "invalid-syntax"}, ["invalid-syntax"]])", 0, {}, {}, 2},
      {"a null code named invalid-syntax is a syntax error, as ruff writes one under preview",
       R"([{"cell": null, "code": null, "message": "x", "name": "invalid-syntax"}, {"code": "invalid-syntax"}])",
       0,
       {},
       {},
       2},
      {"rules without a code, by name, sorted",
       R"([{"code": null, "name": "pytest-fixture-autouse"}, {"code": "B006"},)"
       R"( {"cell": null, "code": null, "fix": {"x": [null]}, "name": "pytest-fixture-autouse", "url": null},)"
       R"( {"name": "empty-percent-format-cell", "code": null}, {"code": null, "name": "pytest\u002dfixture-autouse"}])",
       5,
       set_of({Linter::B}),
       {"empty-percent-format-cell", "pytest-fixture-autouse"}},
      {"a rule's name as its code, as ruff writes it with preview on only in a nested settings file",
       R"([{"code": "pytest-fixture-autouse", "name": "pytest-fixture-autouse"}, {"code": "E501"},)"
       R"( {"code": null, "name": "pytest-fixture-autouse"}, ["0-a"], {"code": "invalid-syntax", "name": "x"}])",
       4,
       set_of({Linter::E}),
       {"0-a", "pytest-fixture-autouse"},
       1},
      {"a name beside a code that is a string is not read",
       R"([{"code": "E501", "name": "Not a rule name"}, {"name": "two\nlines", "name": 1, "code": "E501"}])", 2,
       set_of({Linter::E})},
      {"one rule twice and another once", R"([{"code":"B006"},{"code":"B006"},{"code":"B008"}])", 3,
       set_of({Linter::B})},
      {"ruff's own pretty-printed records",
       "[\n" + ruff_record("F401", true) + ",\n" + ruff_record("E501", false) + ",\n" +
           ruff_record("invalid-syntax", false) + "\n]\n",
       2,
       set_of({Linter::F, Linter::E}),
       {},
       1},
      {"code first, last or in between",
       R"([{"code":"D100","a":1},{"a":[1,{"code":2}],"code":"E501"},{"x":{},"code":"W605","y":null}])", 3,
       set_of({Linter::D, Linter::E, Linter::W})},
      {"positional record counts like an object", R"([["E501"], {"code": "E501"}])", 2, set_of({Linter::E})},
      {"escaped member name and code", R"([{"\u0063ode": "B\u0030\u00306"}])", 1, set_of({Linter::B})},
      {"other members of every shape, repeated names",
       R"([{"m":"a","m":-1.5e+3,"n":[true,false,null,[],{}],"Code":"nope","code":"S101","deep":[[[[{"k":[0]}]]]]}])", 1,
       set_of({Linter::S})},
      {"ill-formed UTF-8 in a skipped member", "[{\"message\": \"caf\xC3\x28 \xFF\xFE\x80\", \"code\": \"T201\"}]", 1,
       set_of({Linter::T20})},
      {"nesting far deeper than ruff writes, within the limit",
       R"([{"code":"ERA001","x":)" + std::string(900, '[') + std::string(900, ']') + "}]", 1, set_of({Linter::Era})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    at_every_cut(c.output, [&](const RuffJsonIntake&, const CodeTally& tally, const std::optional<JsonError>& error) {
      // The streamed text is evaluated only when the assertion fails, which is when there is an
      // error to dereference.
      ASSERT_FALSE(error.has_value()) << error->describe();
      // Asked for after the intake has finished, so the whole output has been tallied. The result
      // holds either findings or the first unknown code, and the next assertion must pass before
      // the findings may be read.
      const auto findings = tally.finish();
      ASSERT_TRUE(findings.has_value()) << findings.error().code;
      EXPECT_EQ(findings->problem_count, c.count);
      EXPECT_EQ(findings->failing_linters, c.families);
      EXPECT_EQ(findings->failing_rules_without_code, c.rules_without_code);
      // Checked apart from the problem count, so a syntax error wrongly counted as a problem fails
      // one check and one wrongly dropped fails the other.
      EXPECT_EQ(findings->syntax_error_count, c.syntax_errors);
    });
  }
}

// Each case is read whole and cut at every place. Where the parser takes a
// shortcut through a token that lies whole in the chunk at hand (a literal,
// a \u escape, a number that ends before the cut), the error must name the
// same byte as reading it a byte at a time.
TEST(RuffJsonIntake, RejectsWhatIsNotRuffsJsonAndSaysWhere) {
  struct Case {
    std::string_view desc;
    std::string output;
    std::string_view message;
    std::size_t line;
    // Line and column both start at 1. In the nesting case 20 characters come before the run of
    // brackets, and the array and the record already take two levels. That leaves room for 998
    // more, so the 999th bracket, at column 20 + 999 = 1019, is the one refused.
    std::size_t column;
    // Only the causes a user can act on are told apart; all else is Malformed.
    JsonError::Cause cause = JsonError::Cause::Malformed;
  };
  const Case cases[] = {
      {"empty output", "", "empty output, expected an array of diagnostics", 1, 1, JsonError::Cause::EmptyOutput},
      {"whitespace only", " \n\t", "unexpected end of output", 2, 2},
      {"an object at the top", R"({"code": "B006"})", "invalid type: an object, expected an array of diagnostics", 1,
       1},
      {"a string at the top", R"("B006")", "invalid type: a string, expected an array of diagnostics", 1, 6},
      {"a number at the top", "42", "invalid type: a number, expected an array of diagnostics", 1, 2},
      {"unterminated array", "[\n  {\"code\": \"B006\"}", "unexpected end of output", 2, 19},
      // A null code is read by the record's name, so it is rejected where the record ends.
      {"code is null and there is no name", R"([{"code": null}])",
       "invalid type: null, expected a string for field `code`", 1, 15, JsonError::Cause::NullCode},
      {"code is null after other members", R"([{"code": "E501"}, {"message": "x", "code": null}])",
       "invalid type: null, expected a string for field `code`", 1, 49, JsonError::Cause::NullCode},
      {"code and name are null", R"([{"code": null, "name": null}])",
       "invalid type: null, expected a string for field `code`", 1, 29, JsonError::Cause::NullCode},
      {"code is null and the name no rule's", R"([{"code": null, "name": "Foo Bar"}])",
       "the name of a diagnostic whose code is null is not a rule name", 1, 34, JsonError::Cause::NullCodeOtherName},
      {"code is null and the name empty", R"([{"code": null, "name": ""}])",
       "the name of a diagnostic whose code is null is not a rule name", 1, 27, JsonError::Cause::NullCodeOtherName},
      {"code is null and named twice", R"([{"code": null, "name": "a", "name": "a"}])",
       "duplicate field `name` in a diagnostic whose code is null", 1, 41},
      {"a null in the array form", "[[null]]", "invalid type: null, expected a string", 1, 6},
      {"plain text", "error: x", "syntax error, unexpected 'e'", 1, 1, JsonError::Cause::NotRuffOutput},
      {"a banner before the array", "ruff 9.9\n[]", "syntax error, unexpected 'r'", 1, 1,
       JsonError::Cause::NotRuffOutput},
      {"code is a number", R"([{"code": 6}])", "invalid type: a number, expected a string for field `code`", 1, 11},
      {"code is an object", R"([{"code": {}}])", "invalid type: an object, expected a string for field `code`", 1, 11},
      {"code twice with equal values", "[{\"code\": \"B006\",\n \"code\": \"B006\"}]", "duplicate field `code`", 2, 7},
      {"only a Code member", R"([{"Code": "B006"}])", "missing field `code` in struct RuffSparseJson", 1, 17},
      {"no members", R"([{}])", "missing field `code` in struct RuffSparseJson", 1, 3},
      {"a bare string element", R"([{"code":"B006"}, "E501"])",
       "invalid type: a string, expected struct RuffSparseJson", 1, 24},
      {"a null element", R"([null])", "invalid type: null, expected struct RuffSparseJson", 1, 5},
      {"an empty array element", "[\n  []\n]", "invalid length 0, expected struct RuffSparseJson with 1 element", 2, 4},
      {"a two-element array", R"([["E501", "E502"]])",
       "invalid length 2 or more, expected struct RuffSparseJson with 1 element", 1, 16},
      {"a non-string in the array form", R"([[5]])", "invalid type: a number, expected a string", 1, 3},
      {"a comma before the closing bracket", "[\n  {\"code\": \"B006\"},\n]", "trailing comma before ']'", 3, 1},
      {"a comma before a closing brace", R"([{"code": "B006",}])", "trailing comma before '}'", 1, 18},
      {"text after the closing bracket", "[]\n x", "trailing characters after the closing bracket: 'x'", 2, 2,
       JsonError::Cause::NotRuffOutput},
      {"a second array", "[][]", "trailing characters after the closing bracket: '['", 1, 3,
       JsonError::Cause::NotRuffOutput},
      {"a byte-order mark", "\xEF\xBB\xBF[]", "byte-order mark before the array, expected '['", 1, 1},
      {"a form feed", "[\f]", "control character (byte 0x0C) where JSON allows none", 1, 2},
      {"a raw line feed in a string", "[{\"code\": \"B0\n06\"}]",
       "control character (byte 0x0A) where JSON allows none", 1, 14},
      {"ill-formed UTF-8 outside strings", "[\xC3\xA9]", "syntax error, unexpected byte 0xC3", 1, 2},
      {"a bad escape", R"([{"code": "B\x06"}])", "syntax error, unexpected 'x'", 1, 14},
      {"NaN is not JSON", R"([{"code": "B006", "v": NaN}])", "syntax error, unexpected 'N'", 1, 24},
      {"a single-quoted string", R"([{'code': 'B006'}])", "syntax error, unexpected '''", 1, 3},
      {"a comment", "[/* x */]", "syntax error, unexpected '/'", 1, 2},
      {"a literal that goes wrong", "[trux]", "syntax error, unexpected 'x'", 1, 5},
      {"a literal that goes wrong at once", "[{\"x\": [1, t\x95rue]}]", "syntax error, unexpected byte 0x95", 1, 13},
      {"a letter where a key belongs", R"([{"code": "B006", tru}])", "syntax error, unexpected 't'", 1, 19},
      {"a bad hex digit", R"([{"code": "B006", "m": "\u00zz and more text"}])", "expected four hex digits after \\u", 1,
       28},
      {"a lone trailing surrogate", R"([{"code": "B006", "m": "\udc00 and more text"}])",
       "unpaired UTF-16 surrogate in a \\u escape", 1, 26},
      {"a leading surrogate before no trailing one", R"([{"code": "B006", "m": "\ud800\u0041 and more text"}])",
       "unpaired UTF-16 surrogate in a \\u escape", 1, 33},
      {"nesting beyond the limit", R"([{"code":"B006","x":)" + std::string(5000, '[') + std::string(5000, ']') + "}]",
       "nesting deeper than 1000 levels", 1, 1019},
  };
  // An output of n bytes is parsed n times, whole and in pieces of 1 to n - 1, so the work grows
  // with the square of its length. The nesting case, at 10,022 bytes, is by far the longest here;
  // an output of megabytes would not be practical in this loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    at_every_cut(c.output, [&](const RuffJsonIntake&, const CodeTally&, const std::optional<JsonError>& error) {
      // Stops this reading if there is no error, since the checks below dereference it.
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->reason.message, c.message);
      EXPECT_EQ(error->line, c.line) << error->describe();
      EXPECT_EQ(error->column, c.column) << error->describe();
      // The cause is compared as well as the message because it is a separate choice: an object at
      // the top is Malformed, while a plain word there is NotRuffOutput.
      EXPECT_EQ(error->reason.cause, c.cause) << error->describe();
    });
  }
}

// A rule's name is kept only up to the longest a rule name may be; a longer
// one is no rule's, and what the error keeps of it stays that short.
TEST(RuffJsonIntake, ARuleNameIsBounded) {
  // The name goes in unescaped, so it must hold no quote, backslash or control character.
  const auto named = [](const std::string& name) { return R"([{"code": null, "name": ")" + name + R"("}])"; };
  const std::string longest(kMostCodeBytes, 'a');
  CodeTally tally;
  // A name of exactly kMostCodeBytes is still accepted, which fixes the bound as inclusive.
  ASSERT_FALSE(read_ruff_json(named(longest), tally).has_value());
  EXPECT_EQ(tally.finish()->failing_rules_without_code, std::vector<std::string>{longest});

  // One byte too many tests the edge, 3 MiB the bounded memory. Both entries have to be of the
  // same type for the braced list to compile, hence std::size_t{3}.
  for (const std::size_t bytes : {kMostCodeBytes + 1, std::size_t{3} * 1024 * 1024}) {
    SCOPED_TRACE(bytes);
    CodeTally over;
    // The output is a temporary that is gone after this statement, so the name checked below has
    // to be the error's own copy.
    const std::optional<JsonError> error = read_ruff_json(named(std::string(bytes, 'a')), over);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->reason.cause, JsonError::Cause::NullCodeOtherName);
    EXPECT_EQ(error->reason.found_name, longest);
    // The full length is counted although only the start is kept: the larger name keeps
    // kMostCodeBytes bytes and reports 3,145,728.
    EXPECT_EQ(error->reason.found_name_bytes, bytes);
  }
}

// ruff reports a crash of its own as a record with the code "panic"; its
// file and message, which follow the code in ruff's output, are kept for the
// user, the message's start and its end.
TEST(RuffJsonIntake, KeepsTheFileAndMessageOfTheFirstPanic) {
  struct Case {
    std::string_view desc;
    std::string output;
    std::string_view file;
    std::string_view message;
  };
  const Case cases[] = {
      {"none", R"([{"code": "E501", "filename": "a.py", "message": "Line too long"}])", "", ""},
      {"after the code, unescaped",
       R"([{"code": "E501", "message": "no"}, {"cell": null, "code": "panic", "filename": "src/\u00e9.py", "message": "Panicked at x.rs:1:2\n`boom` \u00e9", "url": null}])",
       "src/\xC3\xA9.py", "Panicked at x.rs:1:2\n`boom` \xC3\xA9"},
      {"the first of two",
       R"([{"code": "panic", "message": "first"}, {"code": "panic", "filename": "b.py", "message": "second"}])", "",
       "first"},
      {"the first member of each name",
       R"([{"code": "panic", "filename": "a.py", "message": "first", "message": "second", "filename": "b.py"}])",
       "a.py", "first"},
      {"before the code, as ruff never writes it", R"([{"message": "early", "filename": "a.py", "code": "panic"}])", "",
       ""},
      {"not a string", R"([{"code": "panic", "filename": 7, "message": {"text": "nested"}}])", "", ""},
      {"only the members of those names", R"([{"code": "panic", "messages": "no", "message": "yes", "mess": "no"}])",
       "", "yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    // The tally is ignored here. To it "panic" is an unknown code, so its finish() would fail for
    // these outputs even though the JSON is read without an error.
    at_every_cut(c.output, [&](const RuffJsonIntake& intake, const CodeTally&, const std::optional<JsonError>& error) {
      ASSERT_FALSE(error.has_value()) << error->describe();
      EXPECT_EQ(intake.panic().file, c.file);
      // The start can be compared with the whole message only while the messages in the table are
      // short enough to be kept in full.
      EXPECT_EQ(intake.panic().message_start, c.message);
      EXPECT_EQ(intake.panic().message_bytes, c.message.size());
    });
  }
}

// A long message and a long file name are kept in bounded memory: the start
// of each, and the end of the message.
TEST(RuffJsonIntake, KeepsTheStartAndEndOfALongPanic) {
  // Far longer than what is kept, so the start and the end of the message cannot overlap and the
  // middle has to be dropped.
  const std::string middle(std::size_t{3} * 1024 * 1024, 'x');
  const std::string file(5000, 'f');
  // The \n in these raw strings is a JSON escape, which the intake turns into a real line feed.
  // The decoded message therefore has three lines, the middle one being 3 MiB of x.
  const std::string output =
      R"([{"code": "panic", "filename": ")" + file + R"(", "message": "first line\n)" + middle + R"(\nlast line"}])";
  CodeTally tally;
  ASSERT_FALSE(read_ruff_json(output, tally).has_value());
  // read_ruff_json() gives back only the error, so the panic has to be read from an intake made
  // here. Sharing the tally counts the record twice, which does no harm because the tally is not
  // checked.
  RuffJsonIntake intake(tally);
  intake.feed(output);
  ASSERT_FALSE(intake.finish().has_value());
  // Refers to memory inside the intake, so it is valid only as long as the intake lives.
  const RuffPanic& panic = intake.panic();
  EXPECT_EQ(panic.file, file.substr(0, RuffPanic::kMostFileBytes));
  EXPECT_EQ(panic.file_bytes, file.size());
  EXPECT_EQ(panic.message_start.size(), RuffPanic::kMostMessageStart);
  EXPECT_TRUE(panic.message_start.starts_with("first line\nxxx"));
  // The 21 bytes are "first line" and "last line" with their line feeds: 10 + 1 before the middle
  // and 1 + 9 after it.
  EXPECT_EQ(panic.message_bytes, middle.size() + 21);
  const PrintableLines end = panic.message_end.last_lines(2);
  // back() on an empty list would be undefined behaviour, so this must stop the test first.
  ASSERT_FALSE(end.lines.empty());
  EXPECT_EQ(end.lines.back(), "last line");
}

// Repeats text of several bytes, such as one UTF-8 character, which the count-and-char constructor
// of std::string cannot do. Zero times gives an empty string.
std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out.append(text);
  }
  return out;
}

// An unknown code is not a JSON error: the read succeeds and only the tally's finish() fails. One
// such code is enough to withhold the findings, whatever known codes stand around it.
TEST(CodeTally, NamesTheFirstUnknownCodeInOutputOrder) {
  struct Case {
    std::string_view desc;
    std::string output;
    std::string unknown;
    // Taken from the field above, which is initialized first, so the order of these members
    // matters. A case whose code is kept cut has to give the length itself.
    std::size_t bytes = unknown.size();  // the code's whole length
    // Follows from the length unless a case says otherwise. A hundred bytes of 0xFF are under the
    // limit, so this default would be NoRule; the repair turns each into three bytes, 300 in all,
    // and the case has to state TooLong.
    UnknownCode::Why why = bytes > kMostCodeBytes ? UnknownCode::Why::TooLong : UnknownCode::Why::NoRule;
  };
  // A cut code ends at a whole character. With the limit at 128, "A" and 63 two-byte characters
  // fill 127 bytes and a 64th would need 129; of the three-byte U+FFFD, 42 fit in 126. The
  // literals with 0xFF before a 6 are split because a hex escape would take the 6 as another of
  // its digits.
  const Case cases[] = {
      {"a code of no family", R"([{"code": "B006"}, {"code": "X100"}])", "X100"},
      // Kept cut, in bounded memory, and unknown whatever its start.
      {"a code longer than any rule code", R"([{"code": "B)" + std::string(3000000, '0') + R"("}])",
       "B" + std::string(kMostCodeBytes - 1, '0'), 3000001},
      {"the same in the array form", R"([["B006"], [")" + std::string(200, 'A') + R"("]])", std::string(128, 'A'), 200},
      {"cut where a character ends", "[[\"A" + repeated("\xC3\xA9", 100) + "\"]]", "A" + repeated("\xC3\xA9", 63), 201},
      {"ill-formed UTF-8 that the repair makes too long", "[[\"" + std::string(100, '\xFF') + "\"]]",
       repeated("\xEF\xBF\xBD", 42), 100, UnknownCode::Why::TooLong},
      {"the first of several", R"([{"code": "Y1"}, {"code": "B006"}, {"code": "X100"}, {"code": "Y1"}])", "Y1"},
      // A code of a rule name's letters but another shape is no rule's name.
      {"a name-shaped code after an unknown one", R"([{"code": "X100"}, {"code": "shared-clock-mock"}])", "X100"},
      {"a rule's name with an underscore", R"([{"code": "pytest_fixture_autouse"}])", "pytest_fixture_autouse"},
      {"a rule's name with a capital", R"([{"code": "Pytest-fixture-autouse"}])", "Pytest-fixture-autouse"},
      {"ruff's crash, which has a rule name's shape", R"([{"code": "panic"}])", "panic"},
      {"a rule's name longer than kept", R"([[")" + std::string(129, 'a') + R"("]])", std::string(128, 'a'), 129},
      {"invalid-syntax with a trailing space", R"([{"code": "invalid-syntax "}])", "invalid-syntax "},
      {"invalid-syntax in other letter case", R"([{"code": "Invalid-Syntax"}])", "Invalid-Syntax"},
      {"ill-formed UTF-8 in a code becomes U+FFFD",
       "[{\"code\": \"B0\xFF"
       "6\"}]",
       "B0\xEF\xBF\xBD"
       "6"},
      {"a truncated sequence is one U+FFFD", "[[\"E\xE2\x82\"]]", "E\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    // The same whether the tally remembers what each code means or not.
    for (const std::size_t remembered : {kMostRememberedCodes, std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE("remembering " + std::to_string(remembered));
      // With 0 nothing is remembered, and with 1 most of a longer output's codes have to be worked
      // out again, so neither path can change which code is reported first.
      CodeTally tally(remembered);
      const auto error = read_ruff_json(c.output, tally);
      ASSERT_FALSE(error.has_value()) << error->describe();
      const auto findings = tally.finish();
      ASSERT_FALSE(findings.has_value());
      EXPECT_EQ(findings.error().code, c.unknown);
      EXPECT_EQ(findings.error().bytes, c.bytes);
      EXPECT_EQ(findings.error().why, c.why);
    }
  }
}

// What a code means is remembered for a bounded number of distinct codes and
// worked out anew past them; the findings are the same either way.
TEST(CodeTally, GivesTheSameFindingsWhateverItRemembers) {
  std::string output = "[";
  for (std::size_t i = 0; i < 3000; ++i) {
    // Eight codes in rotation, so 3000 records hold 375 of each. Eight distinct codes are more
    // than any of the small limits tried below can remember.
    static constexpr std::string_view kCodes[] = {"E501", "D100", "invalid-syntax", "E902", "pytest-fixture-autouse",
                                                  "B0",   "B000", "PLR0913"};
    output += i == 0 ? "" : ",";
    output += R"({"code": ")" + std::string(kCodes[i % std::size(kCodes)]) + R"("})";
    // True for 429 values of i, from 0 to 2996. Each adds one problem and one syntax error through
    // records with a null code. The text starts with a comma, so it has to follow the record just
    // written.
    if (i % 7 == 0) {
      output += R"(, {"code": null, "name": "shared-clock-mock"}, {"code": null, "name": "invalid-syntax"})";
    }
  }
  output += "]";
  CodeTally all;
  ASSERT_FALSE(read_ruff_json(output, all).has_value());
  const auto expected = all.finish();
  ASSERT_TRUE(expected.has_value());
  // Seven of the eight codes are problems, 7 * 375 = 2625, and shared-clock-mock adds 429.
  // invalid-syntax is the code left out.
  EXPECT_EQ(expected->problem_count, 2625U + 429U);
  EXPECT_EQ(expected->failing_linters, set_of({Linter::B, Linter::E, Linter::D, Linter::Plr}));
  EXPECT_EQ(expected->failing_rules_without_code,
            (std::vector<std::string>{"pytest-fixture-autouse", "shared-clock-mock"}));
  EXPECT_EQ(expected->syntax_error_count, 375U + 429U);
  // These are the E902 records, which also count among the problems and put E among the failing
  // families.
  EXPECT_EQ(expected->io_error_count, 375U);
  // The findings above were checked against fixed numbers, so comparing with them here tests more
  // than that two runs agree.
  for (const std::size_t remembered : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE("remembering " + std::to_string(remembered));
    CodeTally few(remembered);
    ASSERT_FALSE(read_ruff_json(output, few).has_value());
    const auto findings = few.finish();
    ASSERT_TRUE(findings.has_value());
    EXPECT_EQ(findings->problem_count, expected->problem_count);
    EXPECT_EQ(findings->failing_linters, expected->failing_linters);
    EXPECT_EQ(findings->failing_rules_without_code, expected->failing_rules_without_code);
    EXPECT_EQ(findings->syntax_error_count, expected->syntax_error_count);
    EXPECT_EQ(findings->io_error_count, expected->io_error_count);
  }
}

// No ruff comes near kMostRulesWithoutCode rules without a code: one rule
// past them, by a null code's name or by a name in place of a code, is
// output that is not ruff's. An unknown code before it still wins, and the
// rules already counted may come again.
TEST(CodeTally, BoundsTheRulesWithoutACode) {
  // Left without its closing bracket, so that a case can append records before closing the array.
  std::string most = "[";
  for (std::size_t i = 0; i < kMostRulesWithoutCode; ++i) {
    // Each round writes two records, a new rule by a null code's name and rule-0 again by a name
    // in place of a code. The repeats must not use up room, or the limit would be reached too
    // early.
    most += (i == 0 ? R"({"code": null, "name": "rule-)" : R"(, {"code": null, "name": "rule-)") + std::to_string(i) +
            R"("}, ["rule-0"])";
  }
  struct Case {
    std::string_view desc;
    std::string output;
    std::string unknown;  // empty: read
    UnknownCode::Why why = UnknownCode::Why::OneRuleTooMany;
  };
  // The two cases with one rule too many go on with a second new rule, which shows that the first
  // one past the limit is reported. For the last case substr(1) drops the opening bracket, so that
  // X1 can stand before all the rules.
  const Case cases[] = {
      {"as many as are kept", most + "]", ""},
      {"one more, by a null code's name", most + R"(, {"code": null, "name": "rule-x"}, ["rule-y"]])", "rule-x"},
      {"one more, by a name in place of a code", most + R"(, ["rule-y"], {"code": null, "name": "rule-x"}])", "rule-y"},
      {"an unknown code before it", R"([["X1"], )" + most.substr(1) + R"(, ["rule-y"]])", "X1",
       UnknownCode::Why::NoRule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    CodeTally tally;
    // Too many rules are no JSON error either; the tally reports them when it finishes.
    ASSERT_FALSE(read_ruff_json(c.output, tally).has_value());
    const auto findings = tally.finish();
    if (c.unknown.empty()) {
      ASSERT_TRUE(findings.has_value());
      EXPECT_EQ(findings->failing_rules_without_code.size(), kMostRulesWithoutCode);
      // Repeats of rule-0 still count as problems, so there are two for each rule kept.
      EXPECT_EQ(findings->problem_count, 2 * kMostRulesWithoutCode);
      continue;
    }
    ASSERT_FALSE(findings.has_value());
    EXPECT_EQ(findings.error().code, c.unknown);
    // Tells the two failures apart: X1 belongs to no rule, while rule-x and rule-y have a valid
    // shape and merely come past the limit.
    EXPECT_EQ(findings.error().why, c.why);
  }
}

}  // namespace
}  // namespace onramp
