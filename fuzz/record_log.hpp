// Every distinct code and rule name an intake hands over, with its count, in
// first-seen order: what the fuzz target and the differential check compare
// between readings, record by record. It keeps what the tool's own tally
// does not (each distinct code), so it is for test programs only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ruff_reader/ruff_findings.hpp"

namespace onramp::fuzzing {

class RecordLog final : public RecordSink {
 public:
  struct Entry {
    std::string code;
    std::size_t count = 0;
    bool cut = false;  // the code was longer than kMostCodeBytes, and is kept cut
    bool operator==(const Entry&) const = default;
  };

  // Hands each record on to `next` as well, when given.
  explicit RecordLog(RecordSink* next = nullptr) : next_(next) {}

  void add(const RuffSparseJson& record) override {
    count(codes_, record.code, record.cut);
    if (next_ != nullptr) {
      next_->add(record);
    }
  }
  void add_rule_name(std::string_view name) override {
    count(rule_names_, name, false);
    if (next_ != nullptr) {
      next_->add_rule_name(name);
    }
  }

  [[nodiscard]] const std::vector<Entry>& codes() const { return codes_; }
  [[nodiscard]] const std::vector<Entry>& rule_names() const { return rule_names_; }

 private:
  // Linear: the inputs of a fuzz run hold few distinct codes.
  static void count(std::vector<Entry>& entries, std::string_view code, bool cut) {
    for (Entry& entry : entries) {
      if (entry.code == code) {
        ++entry.count;
        return;
      }
    }
    entries.push_back(Entry{std::string(code), 1, cut});
  }

  RecordSink* next_;
  std::vector<Entry> codes_;
  std::vector<Entry> rule_names_;
};

}  // namespace onramp::fuzzing
