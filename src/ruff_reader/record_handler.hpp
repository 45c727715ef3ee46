// The grammar of ruff's JSON diagnostics, as the handler of Boost.JSON's push
// parser: it follows the nesting, picks out each record's code, hands whole
// records to a RecordSink and rejects, with a message, any shape a record
// cannot have. A record whose code is null is read by its "name": ruff writes
// that for a file it cannot parse under preview ("invalid-syntax") and for a
// rule that has no code. It also keeps the file and the message of the first
// "panic" record, ruff's report of a crash of its own.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/error.hpp>
#include <boost/json/string_view.hpp>

#include "ruff_reader/json_error.hpp"
#include "ruff_reader/ruff_findings.hpp"
#include "ruff_reader/ruff_panic.hpp"

namespace onramp {

namespace json = boost::json;

// The deepest nesting the parser is told to allow: far deeper than ruff ever
// nests, and shallow enough for the parser's recursion on the C stack.
inline constexpr std::size_t kMaxJsonDepth = 1000;

// The parser inlines these callbacks into its inner loops, for every value
// and key, so the ones it calls on every record are defined here, in the
// header, and are a few instructions each. Rejections happen once at most:
// they and their messages are out of line (record_handler.cpp), which keeps
// the inlined code small and the parser's own loops as tight as they are
// without a handler.
class RecordHandler {
 public:
  // What kind of value was found where another was expected.
  enum class Found : std::uint8_t { Object, Array, String, Number, True, False, Null };

  // Limits the parser enforces on what it reads. Strings and keys reach the
  // handler in pieces and arrays are never stored, so none is needed.
  // NOLINTBEGIN(readability-identifier-naming): names the parser requires
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();
  // NOLINTEND(readability-identifier-naming)

  explicit RecordHandler(RecordSink& sink) : sink_(sink) {}

  // Why the handler stopped the parse: the reason the error gives, and the
  // kind of value rejected, which only the error's place depends on.
  struct Rejection {
    JsonError::Reason reason;
    std::optional<Found> value;  // none for a rejection at the end of a record (a missing code, an empty array)
  };

  // The rejection that stopped the parse; none when the handler rejected
  // nothing (the parser itself stopped, or nothing did).
  [[nodiscard]] const std::optional<Rejection>& rejection() const { return rejection_; }
  // See RuffJsonIntake::panic().
  [[nodiscard]] const RuffPanic& panic() const { return panic_watch_.panic; }
  // Whether the top-level array has been closed.
  [[nodiscard]] bool document_ended() const { return document_ended_; }

  // Whether no container has been opened yet.
  [[nodiscard]] bool before_top() const { return depth_ == kTop; }
  // Whether the innermost open container is an array; false before the top
  // level. Only the intake's position corrections need this (json_intake.cpp).
  [[nodiscard]] bool innermost_is_array() const { return in_array_[depth_]; }

  bool on_document_begin(json::error_code& /*ec*/) { return true; }
  bool on_document_end(json::error_code& /*ec*/) {
    document_ended_ = true;
    return true;
  }

  bool on_array_begin(json::error_code& ec) {
    in_array_[std::min(depth_ + 1, kMaxJsonDepth)] = true;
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
      if (record_.elements == 0) {
        return reject_empty_record(ec);
      }
      return end_record(ec);
    }
    --depth_;
    return true;
  }

  bool on_object_begin(json::error_code& ec) {
    in_array_[std::min(depth_ + 1, kMaxJsonDepth)] = false;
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
      if (!record_.have_code) {
        return reject_missing_code(ec);
      }
      return end_record(ec);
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
    record_.member_is_code = name == kCodeKey;
    if (panic_watch_.watching) [[unlikely]] {
      record_.kept = panic_watch_.kept_for(name);
    }
    // The rule's name matters only while the code may still be null; ruff
    // writes it after a code that is a string, so it is not compared there.
    if (!record_.have_code || record_.code_is_null) {
      record_.kept = name == kNameKey ? Kept::RuleName : Kept::None;
    }
    if (record_.member_is_code && record_.have_code) {
      return reject_duplicate_code(ec);
    }
    return true;
  }

  // A string that does not belong where it stands is rejected by on_string,
  // at its closing quote, however it was cut into parts.
  bool on_string_part(json::string_view part, std::size_t /*total*/, json::error_code& /*ec*/) {
    if (depth_ == kInRecord && record_.elements == 0 && takes_code()) {
      take_code(as_std(part));
    } else if (depth_ == kInRecord && record_.kept != Kept::None) [[unlikely]] {
      take_kept(as_std(part));
    }
    return true;
  }

  bool on_string(json::string_view part, std::size_t total, json::error_code& ec) {
    switch (depth_) {
      case kTop: return reject_top(Found::String, ec);
      case kInTop: return reject_element(Found::String, ec);
      case kInRecord:
        if (record_.kind == Record::Positional && record_.elements > 0) {
          return reject_second_element(Found::String, ec);
        }
        if (takes_code()) {
          take_code(as_std(part));
          record_.code.code_bytes = total;
          record_.have_code = true;
          record_.member_is_code = false;
          record_.kept = Kept::None;
          ++record_.elements;
          panic_watch_.watching = !panic_watch_.panic.seen && record_.code.code == kPanicCode;
        } else if (record_.kept != Kept::None) [[unlikely]] {
          take_kept(as_std(part));
          end_kept(total);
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
  bool on_null(json::error_code& ec) {
    if (depth_ == kInRecord && record_.member_is_code && record_.kind == Record::Object) {
      // Read by the record's name when it ends (end_record).
      record_.have_code = true;
      record_.code_is_null = true;
      record_.member_is_code = false;
      return true;
    }
    return scalar(Found::Null, ec);
  }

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
  // ruff's record of a crash of its own (kPanicCode) says what crashed in
  // the members "message" and "filename".
  static constexpr std::string_view kMessageKey = "message";
  static constexpr std::string_view kFileKey = "filename";
  static constexpr std::string_view kNameKey = "name";
  // The longest member name that matters.
  static constexpr std::size_t kLongestKey = kFileKey.size();

  // The member being read at record level when it is one that is kept: the
  // first panic's message or file, or the rule's name of a null code.
  enum class Kept : std::uint8_t { None, PanicMessage, PanicFile, RuleName };

  enum class Record : std::uint8_t { Object, Positional };

  // What is known of the record being read, but for its strings.
  struct RecordMarks {
    Record kind = Record::Object;
    bool have_code = false;
    bool code_is_null = false;    // the code is null: the name says what the record is
    bool member_is_code = false;  // the member being read is "code"
    Kept kept = Kept::None;       // the member being read, when it is kept
    std::size_t names_seen = 0;   // string "name" members read
    std::size_t name_bytes = 0;   // the last one's whole length
    std::size_t elements = 0;     // strings read in a positional record
  };

  // All that is known of the record being read. restart() begins the next
  // record afresh, in one step; the strings keep their buffers, so that no
  // record allocates.
  struct RecordState : RecordMarks {
    std::string name{};  // the last string "name", while it may matter
    RuffSparseJson code{};

    void restart(Record next_kind) {
      static_cast<RecordMarks&>(*this) = RecordMarks{.kind = next_kind};
      name.clear();
      code.code.clear();
    }
  };

  // The first "panic" record: whether the record being read is it, and what
  // is kept of it.
  struct PanicWatch {
    bool watching = false;
    RuffPanic panic;

    // The member named `key` of the panic record, if it is one to keep: the
    // first message and the first file are.
    [[nodiscard]] Kept kept_for(std::string_view key) const {
      return key == kMessageKey && panic.message_bytes == 0 ? Kept::PanicMessage
             : key == kFileKey && panic.file_bytes == 0     ? Kept::PanicFile
                                                            : Kept::None;
    }
  };

  static std::string_view as_std(json::string_view text) { return {text.data(), text.size()}; }

  void begin_record(Record kind) {
    depth_ = kInRecord;
    record_.restart(kind);
  }

  // A piece of the code, of which at most kMostCodeBytes are kept.
  [[gnu::noinline]] void take_code(std::string_view part);
  // A piece of the member record_.kept names: the panic's message (its
  // start and its end are kept) or file, or the record's name (at most one
  // byte more than a rule name may have).
  [[gnu::cold, gnu::noinline]] void take_kept(std::string_view part);
  // That member, of `total` bytes, has been read whole.
  [[gnu::cold, gnu::noinline]] void end_kept(std::size_t total);
  // Hands the record to the sink, its code repaired to well-formed UTF-8;
  // rejects a record whose code is null and whose name is missing or no rule's.
  [[gnu::noinline]] bool end_record(json::error_code& ec);
  [[gnu::cold, gnu::noinline]] bool end_null_code_record(json::error_code& ec);

  // Whether a string at record level is the record's code.
  [[nodiscard]] bool takes_code() const { return record_.kind == Record::Positional || record_.member_is_code; }

  // A non-string value at record level: a member value, which is fine unless
  // it is the code, or an element of a positional record, which is not.
  bool record_value(Found found, json::error_code& ec) {
    if (record_.kind == Record::Positional || record_.member_is_code) {
      return reject_record_value(found, ec);
    }
    // A message, file or name that is not a string is none.
    record_.kept = Kept::None;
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

  // Gathers a member name that comes in parts. Only names as long as
  // kLongestKey at most can matter; a longer one is not kept.
  void collect_key(std::string_view part, std::size_t total) {
    if (total <= kLongestKey) {
      std::copy(part.begin(), part.end(), key_.begin() + static_cast<std::ptrdiff_t>(key_length_));
      key_length_ += part.size();
    } else {
      key_length_ = 0;
    }
  }

  // Each rejection keeps its reason and the rejected value, sets `ec` so
  // that the parser stops, and returns false.
  [[gnu::cold, gnu::noinline]] bool reject_record_value(Found found, json::error_code& ec);
  [[gnu::cold, gnu::noinline]] bool reject_top(Found found, json::error_code& ec);
  [[gnu::cold, gnu::noinline]] bool reject_element(Found found, json::error_code& ec);
  [[gnu::cold, gnu::noinline]] bool reject_second_element(Found found, json::error_code& ec);
  [[gnu::cold, gnu::noinline]] bool reject_empty_record(json::error_code& ec);
  [[gnu::cold, gnu::noinline]] bool reject_missing_code(json::error_code& ec);
  [[gnu::cold, gnu::noinline]] bool reject_duplicate_code(json::error_code& ec);
  // "invalid type: <found>, <expected>"
  [[gnu::cold, gnu::noinline]] bool reject_type(Found found, std::string_view expected, json::error_code& ec,
                                                JsonError::Cause cause = JsonError::Cause::Malformed);
  [[gnu::cold, gnu::noinline]] bool reject(json::error_code& ec, JsonError::Reason reason,
                                           std::optional<Found> found = std::nullopt);

  RecordSink& sink_;
  std::size_t depth_ = kTop;
  std::bitset<kMaxJsonDepth + 1> in_array_;  // at each depth, whether the container there is an array
  RecordState record_;
  std::array<char, kLongestKey> key_{};
  std::size_t key_length_ = 0;
  PanicWatch panic_watch_;
  bool document_ended_ = false;
  std::optional<Rejection> rejection_;
};

}  // namespace onramp
