#include "json_intake.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <limits>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <boost/json/basic_parser_impl.hpp>

#include "utf8.hpp"

namespace onramp {
namespace {

namespace json = boost::json;

// Far deeper than ruff ever nests, and shallow enough for the parser's
// recursion on the C stack.
constexpr std::size_t kMaxDepth = 1000;

constexpr bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view as_std(json::string_view text) { return {text.data(), text.size()}; }

bool is_ascii(std::string_view text) {
  unsigned char seen = 0;
  for (const char c : text) {
    seen |= static_cast<unsigned char>(c);
  }
  return seen < 0x80;
}

// What kind of value was found where another was expected, for messages.
enum class Found : std::uint8_t { Object, Array, String, Number, True, False, Null };

std::string_view found_text(Found found) {
  switch (found) {
    case Found::Object: return "an object";
    case Found::Array: return "an array";
    case Found::String: return "a string";
    case Found::Number: return "a number";
    case Found::True: return "true";
    case Found::False: return "false";
    case Found::Null: return "null";
  }
  return "a value";
}

// The push parser's handler: follows the nesting, picks out each record's
// code and hands complete records to the tally. Any shape ruff's records may
// not have is rejected at once with a message; the parser then reports where.
class RecordHandler {
 public:
  // Limits the parser enforces on what it reads. Strings and keys reach the
  // handler in pieces and arrays are never stored, so none is needed.
  // NOLINTBEGIN(readability-identifier-naming): names the parser requires
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();
  // NOLINTEND(readability-identifier-naming)

  explicit RecordHandler(CodeTally& tally) : tally_(tally) {}

  // Set when this handler stopped the parse; empty when the parser did.
  [[nodiscard]] const std::string& rejection() const { return rejection_; }
  [[nodiscard]] JsonError::Cause rejection_cause() const { return rejection_cause_; }
  // See RuffJsonIntake::panic_message().
  [[nodiscard]] const std::string& panic_message() const { return panic_message_; }
  // The kind of value that was rejected, if a value was.
  [[nodiscard]] std::optional<Found> rejected_value() const { return rejected_value_; }
  [[nodiscard]] bool document_ended() const { return document_ended_; }

  // Whether the parser, stopped with `previous` as the last byte before it
  // that is not whitespace ('\0' for none), was about to read a value.
  [[nodiscard]] bool expects_value_after(char previous) const {
    switch (previous) {
      case '\0': return depth_ == kTop;
      case '[':
      case ':': return true;
      case ',': return in_array_[depth_];
      default: return false;
    }
  }

  bool on_document_begin(json::error_code& /*ec*/) { return true; }
  bool on_document_end(json::error_code& /*ec*/) {
    document_ended_ = true;
    return true;
  }

  bool on_array_begin(json::error_code& ec) {
    in_array_[std::min(depth_ + 1, kMaxDepth)] = true;
    switch (depth_) {
      case kTop: depth_ = kInTop; return true;
      case kInTop: begin_record(Record::Positional); return true;
      case kInRecord:
        if (!record_value(Found::Array, ec)) {
          return false;
        }
        ++depth_;
        return true;
      default: ++depth_; return true;
    }
  }

  bool on_array_end(std::size_t /*size*/, json::error_code& ec) {
    if (depth_ == kInRecord) {
      if (elements_ == 0) {
        return reject(ec, "invalid length 0, expected struct RuffSparseJson with 1 element");
      }
      end_record();
      return true;
    }
    --depth_;
    return true;
  }

  bool on_object_begin(json::error_code& ec) {
    in_array_[std::min(depth_ + 1, kMaxDepth)] = false;
    switch (depth_) {
      case kTop: return reject_top(Found::Object, ec);
      case kInTop: begin_record(Record::Object); return true;
      case kInRecord:
        if (!record_value(Found::Object, ec)) {
          return false;
        }
        ++depth_;
        return true;
      default: ++depth_; return true;
    }
  }

  bool on_object_end(std::size_t /*size*/, json::error_code& ec) {
    if (depth_ == kInRecord) {
      if (!have_code_) {
        return reject(ec, "missing field `code` in struct RuffSparseJson");
      }
      end_record();
      return true;
    }
    --depth_;
    return true;
  }

  bool on_key_part(json::string_view part, std::size_t total, json::error_code& /*ec*/) {
    if (depth_ == kInRecord) {
      collect_key(as_std(part), total);
    }
    return true;
  }

  bool on_key(json::string_view part, std::size_t total, json::error_code& ec) {
    if (depth_ != kInRecord) {
      return true;
    }
    std::string_view name = as_std(part);
    if (part.size() != total) {
      collect_key(name, total);
      name = std::string_view(key_.data(), key_length_);
      key_length_ = 0;
    }
    // The whole name in one piece, as nearly every name comes, is compared in place.
    member_is_code_ = name == kCodeKey;
    if (watch_message_) [[unlikely]] {
      member_is_message_ = name == kMessageKey;
    }
    if (member_is_code_ && have_code_) {
      return reject(ec, "duplicate field `code`");
    }
    return true;
  }

  // A string that does not belong where it stands is rejected by on_string,
  // at its closing quote, however it was cut into parts.
  bool on_string_part(json::string_view part, std::size_t /*total*/, json::error_code& /*ec*/) {
    if (depth_ == kInRecord && elements_ == 0 && takes_code()) {
      take_code(as_std(part));
    } else if (member_is_message_ && depth_ == kInRecord) [[unlikely]] {
      take_message(as_std(part));
    }
    return true;
  }

  bool on_string(json::string_view part, std::size_t /*total*/, json::error_code& ec) {
    switch (depth_) {
      case kTop: return reject_top(Found::String, ec);
      case kInTop: return reject_element(Found::String, ec);
      case kInRecord:
        if (record_kind_ == Record::Positional && elements_ > 0) {
          return reject_second_element(Found::String, ec);
        }
        if (takes_code()) {
          take_code(as_std(part));
          have_code_ = true;
          member_is_code_ = false;
          ++elements_;
          watch_message_ = !panic_seen_ && record_.code == kPanicCode;
        } else if (member_is_message_) [[unlikely]] {
          take_message(as_std(part));
          member_is_message_ = false;
          watch_message_ = false;
          panic_seen_ = true;
        }
        return true;
      default: return true;
    }
  }

  bool on_number_part(json::string_view /*part*/, json::error_code& /*ec*/) { return true; }
  bool on_int64(std::int64_t /*value*/, json::string_view /*text*/, json::error_code& ec) {
    return scalar(Found::Number, ec);
  }
  bool on_uint64(std::uint64_t /*value*/, json::string_view /*text*/, json::error_code& ec) {
    return scalar(Found::Number, ec);
  }
  bool on_double(double /*value*/, json::string_view /*text*/, json::error_code& ec) {
    return scalar(Found::Number, ec);
  }
  bool on_bool(bool value, json::error_code& ec) { return scalar(value ? Found::True : Found::False, ec); }
  bool on_null(json::error_code& ec) { return scalar(Found::Null, ec); }

  // Comments are not enabled in the parser's options, so these never run.
  bool on_comment_part(json::string_view /*part*/, json::error_code& /*ec*/) { return true; }
  bool on_comment(json::string_view /*part*/, json::error_code& /*ec*/) { return true; }

 private:
  // Depths that matter: before the top-level array, inside it (records), and
  // inside one record. Anything deeper is a member value being skipped.
  static constexpr std::size_t kTop = 0;
  static constexpr std::size_t kInTop = 1;
  static constexpr std::size_t kInRecord = 2;
  static constexpr std::string_view kCodeKey = "code";
  // ruff's record of a crash of its own: the code "panic", and what crashed
  // in the member "message".
  static constexpr std::string_view kPanicCode = "panic";
  static constexpr std::string_view kMessageKey = "message";
  static constexpr std::size_t kMostMessageBytes = 4096;

  enum class Record : std::uint8_t { Object, Positional };

  void begin_record(Record kind) {
    depth_ = kInRecord;
    record_kind_ = kind;
    have_code_ = false;
    member_is_code_ = false;
    elements_ = 0;
    record_.code.clear();
  }

  [[gnu::noinline]] void take_code(std::string_view part) { record_.code.append(part); }

  [[gnu::cold, gnu::noinline]] void take_message(std::string_view part) {
    panic_message_.append(part.substr(0, kMostMessageBytes - std::min(kMostMessageBytes, panic_message_.size())));
  }

  [[gnu::noinline]] void end_record() {
    depth_ = kInTop;
    watch_message_ = false;
    if (member_is_message_) [[unlikely]] {
      // The message was not a string; nothing of it is kept.
      member_is_message_ = false;
      panic_message_.clear();
    }
    // Codes are ASCII; only a code that is not needs the full check.
    if (!is_ascii(record_.code) && !is_valid_utf8(record_.code)) {
      record_.code = repair_utf8(record_.code);
    }
    tally_.add(record_);
  }

  // Whether a string at record level is the record's code.
  [[nodiscard]] bool takes_code() const { return record_kind_ == Record::Positional || member_is_code_; }

  // A non-string value at record level: a member value, which is fine unless
  // it is the code, or an element of a positional record, which is not.
  bool record_value(Found found, json::error_code& ec) {
    if (record_kind_ == Record::Positional || member_is_code_) {
      return reject_record_value(found, ec);
    }
    return true;
  }

  bool scalar(Found found, json::error_code& ec) {
    switch (depth_) {
      case kTop: return reject_top(found, ec);
      case kInTop: return reject_element(found, ec);
      case kInRecord: return record_value(found, ec);
      default: return true;
    }
  }

  void collect_key(std::string_view part, std::size_t total) {
    // Only names as long as "message" at most can matter; longer ones are not kept.
    if (total <= kMessageKey.size()) {
      std::copy(part.begin(), part.end(), key_.begin() + static_cast<std::ptrdiff_t>(key_length_));
      key_length_ += part.size();
    } else {
      key_length_ = 0;
    }
  }

  // The parser inlines the callbacks into its inner loops, for every value
  // and key. Rejections happen once at most, so they and their messages are
  // kept out of line: that keeps the inlined code small, and with it the
  // parser's own hot loops as tight as they are without a handler.
  [[gnu::cold, gnu::noinline]] bool reject_record_value(Found found, json::error_code& ec) {
    if (record_kind_ == Record::Positional) {
      if (elements_ > 0) {
        return reject_second_element(found, ec);
      }
      return reject_type(found, "expected a string", ec);
    }
    const bool handled = reject_type(found, "expected a string for field `code`", ec);
    if (found == Found::Null) {
      rejection_cause_ = JsonError::Cause::NullCode;
    }
    return handled;
  }

  [[gnu::cold, gnu::noinline]] bool reject_top(Found found, json::error_code& ec) {
    return reject_type(found, "expected an array of diagnostics", ec);
  }

  [[gnu::cold, gnu::noinline]] bool reject_element(Found found, json::error_code& ec) {
    return reject_type(found, "expected struct RuffSparseJson", ec);
  }

  [[gnu::cold, gnu::noinline]] bool reject_second_element(Found found, json::error_code& ec) {
    return reject(ec, "invalid length 2 or more, expected struct RuffSparseJson with 1 element", found);
  }

  // "invalid type: <found>, <expected>"
  [[gnu::cold, gnu::noinline]] bool reject_type(Found found, std::string_view expected, json::error_code& ec) {
    return reject(ec, std::string("invalid type: ").append(found_text(found)).append(", ").append(expected), found);
  }

  [[gnu::cold, gnu::noinline]] bool reject(json::error_code& ec, std::string_view message,
                                           std::optional<Found> found = std::nullopt) {
    rejection_ = message;
    rejected_value_ = found;
    ec = json::error::exception;
    return false;
  }

  CodeTally& tally_;
  std::size_t depth_ = kTop;
  std::bitset<kMaxDepth + 1> in_array_;  // at each depth, whether the container there is an array
  Record record_kind_ = Record::Object;
  RuffSparseJson record_;
  bool have_code_ = false;
  bool member_is_code_ = false;  // the member being read at record level is "code"
  std::size_t elements_ = 0;     // strings read in a positional record
  std::array<char, kMessageKey.size()> key_{};
  std::size_t key_length_ = 0;
  bool watch_message_ = false;      // this record is the first "panic": look for its message
  bool member_is_message_ = false;  // and the member being read is that message
  bool panic_seen_ = false;
  std::string panic_message_;
  bool document_ended_ = false;
  std::string rejection_;
  JsonError::Cause rejection_cause_ = JsonError::Cause::Malformed;
  std::optional<Found> rejected_value_;
};

json::parse_options parser_options() {
  json::parse_options options;
  options.max_depth = kMaxDepth;
  // Ill-formed UTF-8 can only occur inside strings without making the
  // document invalid; the code is repaired on its own, and other strings are
  // skipped, so the parser need not check them.
  options.allow_invalid_utf8 = true;
  return options;
}

std::string describe_byte(unsigned char byte) {
  std::array<char, 32> text{};
  if (byte >= 0x21 && byte < 0x7F) {
    std::snprintf(text.data(), text.size(), "'%c'", byte);
  } else {
    std::snprintf(text.data(), text.size(), "byte 0x%02X", byte);
  }
  return text.data();
}

// The number of '\n' bytes in `text`. Every byte of the output passes
// through here, so on x86-64 sixteen bytes are compared at a time, four
// times a round, with one 8-bit counter per lane that is summed before it can
// overflow; std::count widens each byte to a 64-bit counter and costs several
// times more.
std::size_t count_newlines(std::string_view text) {
  const char* next = text.data();
  std::size_t left = text.size();
  std::size_t count = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  constexpr std::size_t kLane = 16;
  constexpr std::size_t kRound = 4 * kLane;
  constexpr std::size_t kMaxRounds = 63;  // an 8-bit counter gains at most 4 per round
  const __m128i newline = _mm_set1_epi8('\n');
  // A match is 0xFF, that is -1: subtracting it adds one.
  const auto add_matches = [&](__m128i counters, std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + at));
    return _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, newline));
  };
  while (left >= kRound) {
    const std::size_t rounds = std::min(left / kRound, kMaxRounds);
    __m128i counters = _mm_setzero_si128();
    for (std::size_t i = 0; i < rounds; ++i) {
      counters = add_matches(counters, 0);
      counters = add_matches(counters, kLane);
      counters = add_matches(counters, 2 * kLane);
      counters = add_matches(counters, 3 * kLane);
      next += kRound;
    }
    left -= rounds * kRound;
    // Sums the eight counters of each half into its low 16 bits.
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  return count + static_cast<std::size_t>(std::count(next, next + left, '\n'));
}

// Counts lines as the bytes pass, so that a position can be named without
// keeping earlier chunks.
class Position {
 public:
  // Line and column of the byte at `offset` into `chunk`, the chunk being
  // read now; -1 names the last byte of the chunk before, on the same line.
  [[nodiscard]] std::pair<std::size_t, std::size_t> at(std::string_view chunk, std::ptrdiff_t offset) const {
    if (offset < 0) {
      return {line_, line_bytes_};
    }
    const std::string_view before = chunk.substr(0, static_cast<std::size_t>(offset));
    const std::size_t newlines = count_newlines(before);
    if (newlines == 0) {
      return {line_, line_bytes_ + before.size() + 1};
    }
    return {line_ + newlines, before.size() - before.rfind('\n')};
  }

  void advance(std::string_view chunk) {
    const std::size_t newlines = count_newlines(chunk);
    if (newlines == 0) {
      line_bytes_ += chunk.size();
    } else {
      line_ += newlines;
      line_bytes_ = chunk.size() - chunk.rfind('\n') - 1;
    }
  }

 private:
  std::size_t line_ = 1;
  std::size_t line_bytes_ = 0;  // bytes of the current line before the chunk being read
};

}  // namespace

std::string JsonError::describe() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The parser reads a \u escape (or a surrogate pair of them) in one step
// when more than ten bytes follow its 'u' in the chunk at hand, and byte by
// byte otherwise, and the two ways name different positions, and at times
// different errors, for a bad escape. A chunk is therefore never handed to
// the parser with a backslash among its last kEscapeReach - 1 bytes: from
// that backslash on, the bytes wait for the next chunk (or the end of the
// output). A pair's second escape may start within reach of the first's
// end, so the cut moves back until no backslash before it is within reach.
// Past kMostHeld bytes, which no output of ruff's comes near (a run of
// backslashes, each within reach of the next), the chunk goes as it is.
constexpr std::size_t kEscapeReach = 12;
constexpr std::size_t kMostHeld = 4096;

struct RuffJsonIntake::Impl {
  explicit Impl(CodeTally& tally) : parser(parser_options(), tally) {}

  // Hands `chunk` to the parser, holding back a possible escape at its end.
  void feed_holding(std::string_view chunk) {
    if (error) {
      return;
    }
    std::string joined;
    if (!held.empty()) {
      joined = std::move(held);
      joined.append(chunk);
      held.clear();
      chunk = joined;
    }
    std::size_t cut = chunk.size();
    for (;;) {
      const std::size_t reach_start = cut >= kEscapeReach ? cut - kEscapeReach + 1 : 0;
      const std::size_t backslash = chunk.substr(0, cut).find('\\', reach_start);
      if (backslash == std::string_view::npos) {
        break;
      }
      cut = backslash;
    }
    if (chunk.size() - cut <= kMostHeld) {
      held.assign(chunk.substr(cut));
      chunk = chunk.substr(0, cut);
    }
    if (!chunk.empty()) {
      feed(chunk, true);
    }
  }

  void finish() {
    const std::string rest = std::move(held);
    held.clear();
    feed(rest, false);
  }

  void feed(std::string_view chunk, bool more) {
    if (error) {
      return;
    }
    std::size_t consumed = 0;
    if (!parser.handler().document_ended()) {
      json::error_code ec;
      consumed = parser.write_some(more, chunk.data(), chunk.size(), ec);
      if (ec) {
        consumed = literal_mismatch(ec, chunk, consumed);
        fail(chunk, problem_offset(chunk, consumed), parser_message(ec, chunk, consumed), cause_of(ec, chunk));
        return;
      }
    }
    // After the closing bracket only whitespace may follow; the parser stops
    // at the end of the value, so the rest is checked here.
    const auto trailing =
        std::find_if_not(chunk.begin() + static_cast<std::ptrdiff_t>(consumed), chunk.end(), is_json_whitespace);
    if (trailing != chunk.end()) {
      fail(chunk, trailing - chunk.begin(),
           "trailing characters after the closing bracket: " + describe_byte(static_cast<unsigned char>(*trailing)));
      return;
    }
    note_last_significant(chunk);
    position.advance(chunk);
    total_bytes += chunk.size();
  }

  [[nodiscard]] JsonError::Cause cause_of(const json::error_code& ec, std::string_view chunk) const {
    if (!parser.handler().rejection().empty()) {
      return parser.handler().rejection_cause();
    }
    if (ec == json::error::incomplete && total_bytes + chunk.size() == 0) {
      return JsonError::Cause::EmptyOutput;
    }
    return JsonError::Cause::Malformed;
  }

  [[nodiscard]] std::string parser_message(const json::error_code& ec, std::string_view chunk,
                                           std::size_t offset) const {
    if (!parser.handler().rejection().empty()) {
      return parser.handler().rejection();
    }
    if (ec == json::error::incomplete) {
      return total_bytes + chunk.size() == 0 ? "empty output, expected an array of diagnostics"
                                             : "unexpected end of output";
    }
    if (ec == json::error::too_deep) {
      return "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
    }
    if (ec == json::error::exponent_overflow) {
      return "number exponent too large";
    }
    if (ec == json::error::illegal_leading_surrogate || ec == json::error::illegal_trailing_surrogate ||
        ec == json::error::expected_utf16_escape) {
      return "unpaired UTF-16 surrogate in a \\u escape";
    }
    if (ec == json::error::expected_hex_digit) {
      return "expected four hex digits after \\u";
    }
    if (ec == json::error::syntax && offset < chunk.size()) {
      const auto byte = static_cast<unsigned char>(chunk[offset]);
      if ((byte == ']' || byte == '}') && previous_significant(chunk, offset) == ',') {
        return "trailing comma before '" + std::string(1, static_cast<char>(byte)) + "'";
      }
      if (byte == 0xEF && total_bytes + offset == 0) {
        return "byte-order mark before the array, expected '['";
      }
      // Whitespace between tokens is skipped, so any control byte the parser
      // stops at is one JSON does not allow there (in a string, or a form feed).
      if (byte < 0x20) {
        return "control character (" + describe_byte(byte) + ") where JSON allows none";
      }
      return "syntax error, unexpected " + describe_byte(byte);
    }
    return ec.message();
  }

  // A literal (true, false, null) that does not match is reported by the
  // parser at its first byte when the whole literal's length is in the chunk
  // at hand, and at the first byte that differs when the chunk ends sooner.
  // So that the position does not depend on how the output was cut, both
  // name the first byte that differs.
  [[nodiscard]] std::size_t literal_mismatch(const json::error_code& ec, std::string_view chunk,
                                             std::size_t stopped) const {
    if (ec != json::error::syntax || stopped >= chunk.size()) {
      return stopped;
    }
    std::string_view literal;
    switch (chunk[stopped]) {
      case 't': literal = "true"; break;
      case 'f': literal = "false"; break;
      case 'n': literal = "null"; break;
      default: return stopped;
    }
    if (chunk.size() - stopped < literal.size() ||
        !parser.handler().expects_value_after(previous_significant(chunk, stopped))) {
      return stopped;
    }
    const std::string_view here = chunk.substr(stopped, literal.size());
    const auto differs = std::mismatch(literal.begin(), literal.end(), here.begin()).first;
    return stopped + static_cast<std::size_t>(differs - literal.begin());
  }

  // The last non-whitespace byte before `offset`, looking back into earlier chunks.
  [[nodiscard]] char previous_significant(std::string_view chunk, std::size_t offset) const {
    for (std::size_t i = offset; i > 0; --i) {
      if (!is_json_whitespace(chunk[i - 1])) {
        return chunk[i - 1];
      }
    }
    return last_significant;
  }

  void note_last_significant(std::string_view chunk) {
    const auto last = std::find_if_not(chunk.rbegin(), chunk.rend(), is_json_whitespace);
    if (last != chunk.rend()) {
      last_significant = *last;
    }
  }

  // Where the parser stopped on a rejected value depends on how the input was
  // cut: inside a literal or after a number. A rejected scalar is named by its
  // last byte and a container by its opening bracket, however it was cut.
  [[nodiscard]] std::ptrdiff_t problem_offset(std::string_view chunk, std::size_t stopped) const {
    auto offset = static_cast<std::ptrdiff_t>(stopped);
    const RecordHandler& handler = parser.handler();
    if (handler.rejection().empty() || !handler.rejected_value()) {
      return offset;
    }
    const Found found = *handler.rejected_value();
    if (found == Found::Number) {
      return offset - 1;
    }
    if (found == Found::Null || found == Found::True || found == Found::False) {
      const std::string_view literal = found == Found::Null ? "null" : (found == Found::True ? "true" : "false");
      if (stopped < chunk.size() && chunk[stopped] == literal.front()) {
        offset += static_cast<std::ptrdiff_t>(literal.size()) - 1;
      }
    }
    return offset;
  }

  void fail(std::string_view chunk, std::ptrdiff_t offset, std::string message,
            JsonError::Cause cause = JsonError::Cause::Malformed) {
    const auto [line, column] = position.at(chunk, offset);
    error = JsonError{std::move(message), line, column, cause};
  }

  json::basic_parser<RecordHandler> parser;
  Position position;
  std::size_t total_bytes = 0;
  char last_significant = '\0';
  std::optional<JsonError> error;
  std::string held;  // the end of the last chunk, from a backslash on
};

RuffJsonIntake::RuffJsonIntake(CodeTally& tally) : impl_(std::make_unique<Impl>(tally)) {}

RuffJsonIntake::~RuffJsonIntake() = default;

void RuffJsonIntake::feed(std::string_view chunk) {
  // Each piece is parsed and then scanned for newlines; pieces of 64 KiB are
  // still in the CPU's cache for the second pass, a 1 MiB read is not. The
  // verdict does not depend on where the output is cut.
  constexpr std::size_t kPiece = std::size_t{64} * 1024;
  while (!chunk.empty()) {
    const std::size_t piece = std::min(chunk.size(), kPiece);
    impl_->feed_holding(chunk.substr(0, piece));
    chunk.remove_prefix(piece);
  }
}

std::optional<JsonError> RuffJsonIntake::finish() {
  impl_->finish();
  return impl_->error;
}

const std::string& RuffJsonIntake::panic_message() const { return impl_->parser.handler().panic_message(); }

std::optional<JsonError> read_ruff_json(std::string_view output, CodeTally& tally) {
  RuffJsonIntake intake(tally);
  intake.feed(output);
  return intake.finish();
}

}  // namespace onramp
