// The rule codes that the printed ruleset always ignores, whatever ruff
// finds, each with the reason its line of the fragment gives. ruff is run
// without them, the fragment's header lists them, and the build writes them
// into catalogue.json for the scripts: all from this one table.
#pragma once

#include <string_view>

namespace onramp {

struct FixedIgnore {
  std::string_view code;
  std::string_view reason;
};

inline constexpr FixedIgnore kFixedIgnores[] = {
    {"COM812", "incompatible with ruff format in 0.14"},
    {"D203", "incompatible to D211"},
    {"D212", "incompatible to D213"},
};

}  // namespace onramp
