// Where Windows' command prompt looks for a program typed by its bare name,
// as plain text: the candidate file names in the order they are tried, and
// which of them Windows runs through cmd.exe. The files themselves are looked
// at by the caller. Portable, so that the order is tested on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace onramp {

// PATHEXT when it is unset or lists nothing.
inline constexpr std::string_view kDefaultPathext = ".COM;.EXE;.BAT;.CMD";

// The files tried for `name`: for each entry of `path_list` (';'-separated,
// the quotes around an entry dropped, empty entries skipped) in order, the
// entry joined to `name` with each extension of `pathext` in its order
// (kDefaultPathext when nothing or no extension is given). A `name` that
// already ends in one of those extensions is tried as it is. The current
// folder, which the command prompt searches first, is not searched: a
// project's own ruff.exe is the project's, not the user's ruff.
[[nodiscard]] std::vector<std::string> windows_search_candidates(std::string_view name, std::string_view path_list,
                                                                 std::optional<std::string_view> pathext);

// Whether `file` ends in .bat or .cmd (in any case): CreateProcessW runs such
// a file through cmd.exe, which reads the command line by quoting rules of
// its own.
[[nodiscard]] bool is_batch_file(std::string_view file);

}  // namespace onramp
