#include "ruff_reader/record_handler.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace onramp {
namespace {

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
  record_.code.append(part.substr(0, kTaken - std::min(kTaken, record_.code.size())));
}

void RecordHandler::take_other(std::string_view part) {
  const auto append_bounded = [](std::string& to, std::string_view piece, std::size_t most) {
    to.append(piece.substr(0, most - std::min(most, to.size())));
  };
  switch (other_) {
    case Other::Message:
      append_bounded(panic_.message_start, part, RuffPanic::kMostMessageStart);
      panic_.message_end.append(part);
      return;
    case Other::File: append_bounded(panic_.file, part, RuffPanic::kMostFileBytes); return;
    // More than the longest rule name may have is not a rule name; one byte
    // more than that is enough to tell.
    case Other::Name: append_bounded(name_, part, kMostCodeBytes + 1); return;
    case Other::None: return;
  }
}

void RecordHandler::end_other(std::size_t total) {
  switch (other_) {
    case Other::Message: panic_.message_bytes = total; break;
    case Other::File: panic_.file_bytes = total; break;
    case Other::Name:
      name_bytes_ = total;
      ++names_seen_;
      break;
    case Other::None: break;
  }
  other_ = Other::None;
}

bool RecordHandler::end_record(json::error_code& ec) {
  if (watch_panic_) [[unlikely]] {
    watch_panic_ = false;
    panic_.seen = true;
  }
  if (code_is_null_) [[unlikely]] {
    return end_null_code_record(ec);
  }
  depth_ = kInTop;
  name_.clear();
  // Codes are ASCII; only a code that is not needs the full check.
  if (!is_ascii(record_.code) && !is_valid_utf8(record_.code)) {
    record_.code = repair_utf8(record_.code);
  }
  record_.cut = record_.code.size() > kMostCodeBytes;
  if (record_.cut) [[unlikely]] {
    // Cut where a character ends, so that the code stays well-formed.
    std::size_t end = kMostCodeBytes;
    while (end > 0 && (static_cast<unsigned char>(record_.code[end]) & 0xC0U) == 0x80U) {
      --end;
    }
    record_.code.resize(end);
  }
  tally_.add(record_);
  return true;
}

bool RecordHandler::end_null_code_record(json::error_code& ec) {
  if (names_seen_ == 0) {
    return reject_null_code(JsonError::Cause::NullCode, "invalid type: null, expected a string for field `code`", ec);
  }
  if (names_seen_ > 1) {
    return reject_null_code(JsonError::Cause::Malformed, "duplicate field `name` in a diagnostic whose code is null",
                            ec);
  }
  if (name_bytes_ > kMostCodeBytes || !is_rule_name(name_)) {
    rejected_name_ = name_.substr(0, kMostCodeBytes);
    rejected_name_bytes_ = name_bytes_;
    return reject_null_code(JsonError::Cause::NullCodeOtherName,
                            "the name of a diagnostic whose code is null is not a rule name", ec);
  }
  depth_ = kInTop;
  tally_.add_rule_name(name_);
  name_.clear();
  return true;
}

bool RecordHandler::reject_record_value(Found found, json::error_code& ec) {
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

bool RecordHandler::reject_top(Found found, json::error_code& ec) {
  return reject_type(found, "expected an array of diagnostics", ec);
}

bool RecordHandler::reject_element(Found found, json::error_code& ec) {
  return reject_type(found, "expected struct RuffSparseJson", ec);
}

bool RecordHandler::reject_second_element(Found found, json::error_code& ec) {
  return reject(ec, "invalid length 2 or more, expected struct RuffSparseJson with 1 element", found);
}

bool RecordHandler::reject_empty_record(json::error_code& ec) {
  return reject(ec, "invalid length 0, expected struct RuffSparseJson with 1 element");
}

bool RecordHandler::reject_missing_code(json::error_code& ec) {
  return reject(ec, "missing field `code` in struct RuffSparseJson");
}

bool RecordHandler::reject_duplicate_code(json::error_code& ec) { return reject(ec, "duplicate field `code`"); }

bool RecordHandler::reject_null_code(JsonError::Cause cause, std::string_view message, json::error_code& ec) {
  const bool handled = reject(ec, message);
  rejection_cause_ = cause;
  return handled;
}

bool RecordHandler::reject_type(Found found, std::string_view expected, json::error_code& ec) {
  return reject(ec, std::string("invalid type: ").append(found_text(found)).append(", ").append(expected), found);
}

bool RecordHandler::reject(json::error_code& ec, std::string_view message, std::optional<Found> found) {
  rejection_ = message;
  rejected_value_ = found;
  ec = json::error::exception;
  return false;
}

}  // namespace onramp
