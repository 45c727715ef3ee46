// How the intake reads ruff's output
//
// ruff's standard output arrives in chunks cut wherever a read() returned.
// Each chunk goes to Boost.JSON's push parser with a RecordHandler, which
// knows the grammar of the records (record_handler.hpp), and then to a
// Position, which counts lines so that an error can be named without keeping
// any earlier chunk (text_position.hpp). This file does the feeding, checks
// that only whitespace follows the closing bracket (the parser stops at the
// end of the value), and turns the parser's error codes into messages and
// causes; the handler's rejections come with their own.
//
// Why the cuts need care: the same output must give the same error, at the
// same line and column, wherever it was cut (the tests and the fuzz target
// check it on every cut). The parser alone does not: where enough bytes are
// in the chunk at hand it reads a token in one step, and that step names
// another byte, at times another error, than reading the same token a byte at
// a time across a cut. Three corrections make the result independent of the
// cuts:
//
// 1. \u escapes are held back (feed_holding). The parser reads a \u escape,
//    or a surrogate pair of them, in one step when its 'u' and the ten bytes
//    after it are in the chunk, and byte by byte otherwise. So a chunk is never
//    handed over with a backslash among its last kEscapeReach - 1 bytes: from
//    that backslash on, the bytes wait for the next chunk (or the end of the
//    output). A pair's second escape may start within reach of the first's
//    end, so the cut moves back until no backslash before it is within
//    reach. Past kMostHeld bytes, a run of backslashes that no output of
//    ruff's comes near, the chunk goes as it is.
// 2. A bad literal is named by its first wrong byte (literal_mismatch). A
//    true, false or null that does not match is reported at its first byte
//    when its whole length is in the chunk (compared at once), and at the
//    first byte that differs when the chunk ends sooner; the first is moved
//    to the second. This holds only where the parser was about to read a
//    value: where a key or a separator belongs, a letter is wrong by itself
//    and is named where it stands. After a comma that depends on whether the
//    innermost container is an array, which the handler keeps for this alone
//    (RecordHandler::innermost_is_array).
// 3. A rejected value is named by one byte of its own (rejected_value_offset). The
//    handler rejects a value when the parser hands it over, and where the
//    parser then stands depends on the cut: a number is handed over at the
//    byte after it, which may be in the next chunk; a literal read in one
//    step at its first byte, one read across a cut at its last. A rejected
//    number or literal is named by its last byte, whatever the cut (for a
//    number that ended with the chunk before, offset -1, which Position
//    names), and a container by its opening bracket, where the parser always
//    stops for it.
//
// Because of these, feed() may also cut each chunk it is given into pieces of
// kPiece bytes: each piece is parsed and then counted while it is still in
// the CPU's cache.
#include "ruff_reader/json_intake.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include <boost/json/basic_parser_impl.hpp>

#include "ruff_reader/record_handler.hpp"
#include "support/text_position.hpp"

namespace onramp {
namespace {

// Correction 1: the bytes of a surrogate pair, \uXXXX\uXXXX, and the most
// that is held back.
constexpr std::size_t kEscapeReach = 12;
constexpr std::size_t kMostHeld = 4096;
// The most that is parsed before it is counted.
constexpr std::size_t kPiece = std::size_t{64} * 1024;

constexpr bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

json::parse_options parser_options() {
  json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  // Ill-formed UTF-8 can only occur inside strings without making the
  // document invalid; the code is repaired on its own, and other strings are
  // skipped, so the parser need not check them.
  options.allow_invalid_utf8 = true;
  return options;
}

// "'x'" for a printable ASCII byte other than a space, "byte 0xNN" for any other.
std::string describe_byte(unsigned char byte) {
  std::array<char, 32> text{};
  if (byte >= 0x21 && byte < 0x7F) {
    std::snprintf(text.data(), text.size(), "'%c'", byte);
  } else {
    std::snprintf(text.data(), text.size(), "byte 0x%02X", byte);
  }
  return text.data();
}

}  // namespace

struct RuffJsonIntake::Impl {
  explicit Impl(RecordSink& sink) : parser(parser_options(), sink) {}

  // Hands `chunk` to the parser, holding back a possible escape at its end
  // (correction 1 above).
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

  // Hands over what was held back, as the end of the output.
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
        stopped(ec, chunk, consumed);
        return;
      }
    }
    // After the closing bracket only whitespace may follow; the parser stops
    // at the end of the value, so the rest is checked here.
    const auto trailing =
        std::find_if_not(chunk.begin() + static_cast<std::ptrdiff_t>(consumed), chunk.end(), is_json_whitespace);
    if (trailing != chunk.end()) {
      fail(chunk, trailing - chunk.begin(),
           {"trailing characters after the closing bracket: " + describe_byte(static_cast<unsigned char>(*trailing)),
            JsonError::Cause::NotRuffOutput});
      return;
    }
    note_last_significant(chunk);
    position.advance(chunk);
    total_bytes += chunk.size();
  }

  // The parse stopped with `ec` at `stopped` into `chunk`: the error, by who
  // stopped it. The handler's rejection comes with its reason and is placed
  // by the value it rejected (correction 3 above); the parser's own error is
  // placed first (correction 2) and then told by the byte at that place.
  void stopped(const json::error_code& ec, std::string_view chunk, std::size_t stopped) {
    if (const std::optional<RecordHandler::Rejection>& rejection = parser.handler().rejection()) {
      fail(chunk, rejected_value_offset(rejection->value, chunk, stopped), rejection->reason);
      return;
    }
    const std::size_t at = literal_mismatch(ec, chunk, stopped);
    fail(chunk, static_cast<std::ptrdiff_t>(at), parser_reason(ec, chunk, at));
  }

  // The reason for the parser's error `ec`, met at `at` into `chunk`.
  [[nodiscard]] JsonError::Reason parser_reason(const json::error_code& ec, std::string_view chunk,
                                                std::size_t at) const {
    if (ec == json::error::incomplete) {
      if (total_bytes + chunk.size() == 0) {
        return {"empty output, expected an array of diagnostics", JsonError::Cause::EmptyOutput};
      }
      return {"unexpected end of output"};
    }
    if (ec == json::error::too_deep) {
      return {"nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    }
    if (ec == json::error::exponent_overflow) {
      return {"number exponent too large"};
    }
    if (ec == json::error::illegal_leading_surrogate || ec == json::error::illegal_trailing_surrogate ||
        ec == json::error::expected_utf16_escape) {
      return {"unpaired UTF-16 surrogate in a \\u escape"};
    }
    if (ec == json::error::expected_hex_digit) {
      return {"expected four hex digits after \\u"};
    }
    if (ec == json::error::syntax && at < chunk.size()) {
      const auto byte = static_cast<unsigned char>(chunk[at]);
      if ((byte == ']' || byte == '}') && previous_significant(chunk, at) == ',') {
        return {"trailing comma before '" + std::string(1, static_cast<char>(byte)) + "'"};
      }
      if (byte == 0xEF && total_bytes + at == 0) {
        return {"byte-order mark before the array, expected '['"};
      }
      // Whitespace between tokens is skipped, so any control byte the parser
      // stops at is one JSON does not allow there (in a string, or a form feed).
      if (byte < 0x20) {
        return {"control character (" + describe_byte(byte) + ") where JSON allows none"};
      }
      // Text where the array should begin was written by something else.
      return {"syntax error, unexpected " + describe_byte(byte),
              parser.handler().before_top() ? JsonError::Cause::NotRuffOutput : JsonError::Cause::Malformed};
    }
    return {ec.message()};
  }

  // Correction 2 above: where the parser stopped at the first byte of a
  // literal that it compared whole, the first byte that differs.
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
    if (chunk.size() - stopped < literal.size() || !expects_value_after(previous_significant(chunk, stopped))) {
      return stopped;
    }
    const std::string_view here = chunk.substr(stopped, literal.size());
    const auto differs = std::mismatch(literal.begin(), literal.end(), here.begin()).first;
    return stopped + static_cast<std::size_t>(differs - literal.begin());
  }

  // Whether the parser, stopped with `previous` as the last byte before it
  // that is not whitespace ('\0' for none), was about to read a value.
  [[nodiscard]] bool expects_value_after(char previous) const {
    switch (previous) {
      case '\0': return parser.handler().before_top();
      case '[':
      case ':': return true;
      case ',': return parser.handler().innermost_is_array();
      default: return false;
    }
  }

  // The last non-whitespace byte before `offset`, looking back into earlier
  // chunks; '\0' when there is none.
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

  // Correction 3 above: the offset that names a rejected value of kind
  // `found` (none: the end of a record), from where the parser `stopped`;
  // -1 is the last byte of the chunk before.
  [[nodiscard]] static std::ptrdiff_t rejected_value_offset(std::optional<RecordHandler::Found> found,
                                                            std::string_view chunk, std::size_t stopped) {
    using Found = RecordHandler::Found;
    const auto offset = static_cast<std::ptrdiff_t>(stopped);
    if (!found) {
      return offset;
    }
    std::string_view literal;
    switch (*found) {
      case Found::Number: return offset - 1;
      case Found::Null: literal = "null"; break;
      case Found::True: literal = "true"; break;
      case Found::False: literal = "false"; break;
      case Found::Object:
      case Found::Array:
      case Found::String: return offset;
    }
    // A literal read in one step is handed over at its first byte.
    const bool at_its_start = stopped < chunk.size() && chunk[stopped] == literal.front();
    return at_its_start ? offset + static_cast<std::ptrdiff_t>(literal.size()) - 1 : offset;
  }

  void fail(std::string_view chunk, std::ptrdiff_t offset, JsonError::Reason reason) {
    const auto [line, column] = position.at(chunk, offset);
    error = JsonError{std::move(reason), line, column};
  }

  json::basic_parser<RecordHandler> parser;
  Position position;
  std::size_t total_bytes = 0;
  char last_significant = '\0';  // the last byte handed over that is not whitespace
  std::optional<JsonError> error;
  std::string held;  // the end of the last chunk, from a backslash on
};

RuffJsonIntake::RuffJsonIntake(RecordSink& sink) : impl_(std::make_unique<Impl>(sink)) {}

RuffJsonIntake::~RuffJsonIntake() = default;

void RuffJsonIntake::feed(std::string_view chunk) {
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

const RuffPanic& RuffJsonIntake::panic() const { return impl_->parser.handler().panic(); }

std::optional<JsonError> read_ruff_json(std::string_view output, RecordSink& sink) {
  RuffJsonIntake intake(sink);
  intake.feed(output);
  return intake.finish();
}

}  // namespace onramp
