/*
 * Does the rarer work of the push-parser handler: it gathers string pieces up to fixed limits,
 * closes records and words the rejections. The inline callbacks in the header decide what a string
 * is and append its pieces to record_ or to the panic being watched; end_record then turns that
 * state into one sink call, or a failure. Every failure ends in reject, which stores the reason
 * before the parser is stopped. State is per record except for the panic, which outlives the
 * record it came from.
 */
#include "ruff_reader/record_handler.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace onramp {
namespace {

// ORs all bytes together, so the top bit is set as soon as one byte is 0x80 or more; empty text
// counts as ASCII.
bool is_ascii(std::string_view text) {
  unsigned char seen = 0;
  for (const char c : text) {
    seen |= static_cast<unsigned char>(c);
  }
  return seen < 0x80;
}

std::string_view found_text(RecordHandler::Found found) {
  using Found = RecordHandler::Found;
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

}  // namespace

void RecordHandler::take_code(std::string_view part) {
  // No code is nearly that long; what is longer is kept cut (end_record).
  // A few bytes more than kept are enough to end the last character kept.
  constexpr std::size_t kTaken = kMostCodeBytes + 4;
  std::string& code = record_.code.code;
  // The min keeps the subtraction from wrapping. With 130 bytes held, 2 more are taken to reach
  // 132; with 132 held, the piece adds nothing.
  code.append(part.substr(0, kTaken - std::min(kTaken, code.size())));
}

void RecordHandler::take_kept(std::string_view part) {
  const auto append_bounded = [](std::string& to, std::string_view piece, std::size_t most) {
    to.append(piece.substr(0, most - std::min(most, to.size())));
  };
  RuffPanic& panic = panic_watch_.panic;
  switch (record_.kept) {
    case Kept::PanicMessage:
      append_bounded(panic.message_start, part, RuffPanic::kMostMessageStart);
      // Gets every piece, including those message_start has no room for.
      panic.message_end.append(part);
      return;
    case Kept::PanicFile: append_bounded(panic.file, part, RuffPanic::kMostFileBytes); return;
    // More than the longest rule name may have is not a rule name; one byte
    // more than that is enough to tell.
    case Kept::RuleName: append_bounded(record_.name, part, kMostCodeBytes + 1); return;
    case Kept::None: return;
  }
}

// A nonzero total also closes the panic member: kept_for takes a message or file only while its
// byte count is 0, so an empty string leaves room for a later one.
void RecordHandler::end_kept(std::size_t total) {
  switch (record_.kept) {
    case Kept::PanicMessage: panic_watch_.panic.message_bytes = total; break;
    case Kept::PanicFile: panic_watch_.panic.file_bytes = total; break;
    case Kept::RuleName:
      record_.name_bytes = total;
      // Pieces of a second name are appended to the first, so record_.name is only meaningful
      // while this count is 1; end_null_code_record checks that.
      ++record_.names_seen;
      break;
    case Kept::None: break;
  }
  record_.kept = Kept::None;
}

bool RecordHandler::end_record(json::error_code& ec) {
  if (panic_watch_.watching) [[unlikely]] {
    // The watch ends with its record, whatever members it had. Once seen is set, on_string starts
    // no other watch, so a later panic cannot mix into this one.
    panic_watch_.watching = false;
    panic_watch_.panic.seen = true;
  }
  if (record_.code_is_null) [[unlikely]] {
    return end_null_code_record(ec);
  }
  depth_ = kInTop;
  RuffSparseJson& read = record_.code;
  // Codes are ASCII; only a code that is not needs the full check.
  if (!is_ascii(read.code) && !is_valid_utf8(read.code)) {
    read.code = repair_utf8(read.code);
  }
  // Judged after the repair, which may change the length; code_bytes still holds the length as
  // written.
  read.cut = read.code.size() > kMostCodeBytes;
  if (read.cut) [[unlikely]] {
    // Cut where a character ends, so that the code stays well-formed.
    std::size_t end = kMostCodeBytes;
    // The code is longer than 128 bytes here, so index 128 exists. If a two-byte character fills
    // bytes 127 and 128, byte 128 is a continuation byte, end steps back to 127, and the whole
    // character is dropped.
    while (end > 0 && (static_cast<unsigned char>(read.code[end]) & 0xC0U) == 0x80U) {
      --end;
    }
    read.code.resize(end);
  }
  // The sink gets a reference to a buffer that the next record clears and refills, so it must copy
  // what it wants to keep.
  sink_.add(read);
  return true;
}

// Runs only at the end of the record because "name" may stand before or after the null code.
// depth_ moves back to kInTop only once the name is accepted.
bool RecordHandler::end_null_code_record(json::error_code& ec) {
  if (record_.names_seen == 0) {
    return reject(ec, {"invalid type: null, expected a string for field `code`", JsonError::Cause::NullCode});
  }
  if (record_.names_seen > 1) {
    return reject(ec, {"duplicate field `name` in a diagnostic whose code is null"});
  }
  if (record_.name_bytes > kMostCodeBytes || !is_rule_name(record_.name)) {
    return reject(
        ec, {"the name of a diagnostic whose code is null is not a rule name", JsonError::Cause::NullCodeOtherName,
             record_.name.substr(0, kMostCodeBytes), record_.name_bytes});
  }
  depth_ = kInTop;
  sink_.add_rule_name(record_.name);
  return true;
}

bool RecordHandler::reject_record_value(Found found, json::error_code& ec) {
  if (record_.kind == Record::Positional) {
    // In ["B006", 7] the string has made elements 1, so the number is an excess element rather
    // than a code of the wrong type.
    if (record_.elements > 0) {
      return reject_second_element(found, ec);
    }
    return reject_type(found, "expected a string", ec);
  }
  return reject_type(found, "expected a string for field `code`", ec,
                     found == Found::Null ? JsonError::Cause::NullCode : JsonError::Cause::Malformed);
}

bool RecordHandler::reject_top(Found found, json::error_code& ec) {
  return reject_type(found, "expected an array of diagnostics", ec);
}

bool RecordHandler::reject_element(Found found, json::error_code& ec) {
  return reject_type(found, "expected struct RuffSparseJson", ec);
}

bool RecordHandler::reject_second_element(Found found, json::error_code& ec) {
  return reject(ec, {"invalid length 2 or more, expected struct RuffSparseJson with 1 element"}, found);
}

bool RecordHandler::reject_empty_record(json::error_code& ec) {
  return reject(ec, {"invalid length 0, expected struct RuffSparseJson with 1 element"});
}

bool RecordHandler::reject_missing_code(json::error_code& ec) {
  return reject(ec, {"missing field `code` in struct RuffSparseJson"});
}

bool RecordHandler::reject_duplicate_code(json::error_code& ec) { return reject(ec, {"duplicate field `code`"}); }

bool RecordHandler::reject_type(Found found, std::string_view expected, json::error_code& ec, JsonError::Cause cause) {
  return reject(ec, {std::string("invalid type: ").append(found_text(found)).append(", ").append(expected), cause},
                found);
}

bool RecordHandler::reject(json::error_code& ec, JsonError::Reason reason, std::optional<Found> found) {
  // Stored for rejection(), since ec carries only one general error code for every reason. The
  // parser needs both a set ec and the false result to stop.
  rejection_ = Rejection{std::move(reason), found};
  ec = json::error::exception;
  return false;
}

}  // namespace onramp
