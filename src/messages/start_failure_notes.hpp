// The words for a failed start of ruff: which `ruff` on PATH, what is wrong
// with it, and what to do, from the facts of ruff_reader/start_failure.hpp.
// Pure formatting; the caller prints the lines.
#pragma once

#include <string>
#include <vector>

#include "messages/system_words.hpp"
#include "ruff_reader/start_failure.hpp"

namespace onramp {

// The lines after the fixed first line, in the words of `system`. Every name
// from the file system is made safe for a terminal.
[[nodiscard]] std::vector<std::string> explain_start_failure(const StartFailure& failure, System system = kThisSystem);

}  // namespace onramp
