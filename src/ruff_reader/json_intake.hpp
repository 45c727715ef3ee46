// Reads ruff's JSON diagnostics as they arrive, chunk by chunk, without
// holding the output: a top-level array whose elements are objects with
// exactly one string member "code" (all other members are checked for
// well-formedness and skipped) or one-element arrays holding the code. Each
// record's code goes to a RecordSink (the run's is a CodeTally). An error
// names a line and column, counted as the bytes pass, and the same ones
// wherever the output was cut.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ruff_reader/json_error.hpp"
#include "ruff_reader/ruff_findings.hpp"
#include "ruff_reader/ruff_panic.hpp"

namespace onramp {

class RuffJsonIntake {
 public:
  explicit RuffJsonIntake(RecordSink& sink);
  RuffJsonIntake(const RuffJsonIntake&) = delete;
  RuffJsonIntake& operator=(const RuffJsonIntake&) = delete;
  ~RuffJsonIntake();

  // Reads the next piece of the output. Once an error has been found the
  // rest is ignored, so the caller may go on feeding until its input ends.
  void feed(std::string_view chunk);

  // Declares the end of the output and returns the first error found, if any.
  [[nodiscard]] std::optional<JsonError> finish();

  // The "filename" and "message" of the first record whose code is "panic"
  // (ruff's report that it crashed on a file), when those members follow the
  // code, as in ruff's own output.
  [[nodiscard]] const RuffPanic& panic() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads one whole output held in memory; for callers that already have it.
[[nodiscard]] std::optional<JsonError> read_ruff_json(std::string_view output, RecordSink& sink);

}  // namespace onramp
