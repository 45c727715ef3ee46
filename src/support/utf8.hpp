// UTF-8 well-formedness and repair. Repair follows the Unicode standard's
// recommended practice: each maximal ill-formed subpart becomes one U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace onramp {

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Returns `bytes` with every maximal ill-formed subpart replaced by U+FFFD;
// well-formed input comes back unchanged.
[[nodiscard]] std::string repair_utf8(std::string_view bytes);

}  // namespace onramp
