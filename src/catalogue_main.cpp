// onramp-catalogue: writes the family prefixes of the catalogue, in catalogue
// order, as a JSON array of strings, one per line. The build runs it to write
// families.json, from which the tests and benchmark scripts take the catalogue
// instead of keeping copies of it.
//
//   onramp-catalogue              # to standard output
//   onramp-catalogue FILE         # to FILE, replacing it
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>

#include "linter.hpp"

namespace {

// Prefixes are capital letters and digits (linter.cpp checks this when it
// compiles), so they need no escaping in JSON.
std::string catalogue_json() {
  std::ostringstream json;
  json << "[\n";
  for (const onramp::Linter linter : onramp::LinterIter()) {
    json << "  \"" << onramp::display_form(linter) << '"'
         << (onramp::position(linter) + 1 < onramp::kLinterCount ? "," : "") << '\n';
  }
  json << "]\n";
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
