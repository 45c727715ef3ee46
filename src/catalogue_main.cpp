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
#include <string>
#include <string_view>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "catalogue/fixed_ignores.hpp"
#include "catalogue/linter.hpp"
#include "ruff_reader/ruff_reader.hpp"

namespace {

std::string catalogue_json() {
  boost::json::array families;
  for (const onramp::Linter linter : onramp::LinterIter()) {
    families.emplace_back(onramp::display_form(linter));
  }
  boost::json::array fixed_ignores;
  for (const onramp::FixedIgnore& ignore : onramp::kFixedIgnores) {
    fixed_ignores.emplace_back(boost::json::object{{"code", ignore.code}, {"reason", ignore.reason}});
  }
  boost::json::array ruff_arguments;
  for (const std::string& word : std::span(onramp::kRuffCommand).subspan(1)) {
    ruff_arguments.emplace_back(word);
  }
  boost::json::array unset_environment;
  for (const std::string_view name : onramp::kRuffUnsetEnvironment) {
    unset_environment.emplace_back(name);
  }
  const boost::json::object catalogue{
      {"families", std::move(families)},
      {"fixed_ignores", std::move(fixed_ignores)},
      {"ruff_arguments", std::move(ruff_arguments)},
      {"ruff_unset_environment", std::move(unset_environment)},
  };
  return boost::json::serialize(catalogue) + "\n";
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
