#include "support/command_line.hpp"

#include <string_view>

namespace onramp {
namespace {

void append_program_name(std::string& line, std::string_view name) {
  std::string unquoted;
  for (const char c : name) {
    if (c != '"') {
      unquoted.push_back(c);
    }
  }
  if (unquoted.empty() || unquoted.find_first_of(" \t") != std::string::npos) {
    line.append("\"").append(unquoted).append("\"");
  } else {
    line.append(unquoted);
  }
}

// Inside quotes, backslashes are literal except in a run that ends at a
// quote: 2n of them then stand for n, and 2n+1 for n and a literal quote.
void append_argument(std::string& line, std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    line.append(argument);
    return;
  }
  line.push_back('"');
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      line.append(2 * backslashes + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line.push_back(c);
  }
  // The closing quote must not be escaped by the backslashes before it.
  line.append(2 * backslashes, '\\');
  line.push_back('"');
}

}  // namespace

std::string windows_command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i == 0) {
      append_program_name(line, argv[i]);
      continue;
    }
    line.push_back(' ');
    append_argument(line, argv[i]);
  }
  return line;
}

}  // namespace onramp
