// onramp-catalogue: writes what the scripts need to know of the program as one
// JSON object: "families", the family prefixes in catalogue order;
// "fixed_ignores", the codes the fragment always ignores with their reasons;
// "ruff_arguments", the arguments ruff is run with; "ruff_unset_environment",
// the variables ruff is started without. The build runs it to write
// catalogue.json, from which the tests and benchmark scripts take these
// instead of keeping copies of them.
//
//   onramp-catalogue              # to standard output
//   onramp-catalogue FILE         # to FILE, replacing it
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "fixed_ignores.hpp"
#include "linter.hpp"
#include "ruff_reader/ruff_reader.hpp"

namespace {

// A JSON string. The texts are ASCII (linter.cpp checks the prefixes when
// it compiles); quotes and backslashes are escaped all the same.
std::string quoted(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
    }
    json += c;
  }
  return json + '"';
}

template <typename Range, typename Write>
void write_list(std::ostringstream& json, const Range& items, Write write) {
  json << "[\n";
  bool first = true;
  for (const auto& item : items) {
    json << (first ? "" : ",\n") << "    ";
    write(item);
    first = false;
  }
  json << "\n  ]";
}

std::string catalogue_json() {
  std::ostringstream json;
  json << "{\n  \"families\": ";
  write_list(json, onramp::LinterIter(), [&](onramp::Linter linter) { json << quoted(onramp::display_form(linter)); });
  json << ",\n  \"fixed_ignores\": ";
  write_list(json, onramp::kFixedIgnores, [&](const onramp::FixedIgnore& ignore) {
    json << "{\"code\": " << quoted(ignore.code) << ", \"reason\": " << quoted(ignore.reason) << "}";
  });
  json << ",\n  \"ruff_arguments\": ";
  write_list(json, std::span(onramp::kRuffCommand).subspan(1), [&](const std::string& word) { json << quoted(word); });
  json << ",\n  \"ruff_unset_environment\": ";
  write_list(json, onramp::kRuffUnsetEnvironment, [&](std::string_view name) { json << quoted(name); });
  json << "\n}\n";
  return json.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() > 2) {
    std::cerr << "usage: onramp-catalogue [FILE]\n";
    return 2;
  }
  const std::string json = catalogue_json();
  if (args.size() == 1) {
    std::cout << json << std::flush;
    return std::cout ? 0 : 1;
  }
  std::ofstream file(args[1], std::ios::binary | std::ios::trunc);
  file << json;
  file.close();
  if (!file) {
    std::cerr << "onramp-catalogue: cannot write " << args[1] << '\n';
    return 1;
  }
  return 0;
}
