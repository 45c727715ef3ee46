/*
 * Joins the failure message and its notes into one text, so a single write_all call carries them.
 */
#include "support/output.hpp"

#include <cstdlib>

namespace onramp {

void exit_with_failure(std::string_view doing, std::string_view description, const std::vector<std::string>& notes) {
  std::string text;
  text.append(doing).append(": ").append(description).append("\n");
  for (const std::string& note : notes) {
    text.append(note).append("\n");
  }
  (void)write_all(kStandardError, text);
  // Reached even when that write failed.
  std::exit(kFailureExitStatus);
}

}  // namespace onramp
