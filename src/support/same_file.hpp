// Whether an open descriptor is the file a name leads to: what lets a
// program notice that its own standard output is a file it also reads. Only
// looks; opens, changes and creates nothing. Each system has its own half
// (same_file_posix.cpp compares device and inode numbers,
// same_file_windows.cpp volume serial numbers and file indexes).
#pragma once

#include <optional>
#include <string>

namespace onramp {

// What a descriptor and a name have in common when they are one file.
struct SameFile {
  bool appends = false;  // the descriptor writes at the file's end (a shell's >>)
};

// Whether the standard stream `fd` (kStandardOutput of output.hpp, say) is
// open on the file that `path` leads to (links followed); nothing when it is
// another file, or when either cannot be examined (no such name, a closed
// stream).
[[nodiscard]] std::optional<SameFile> same_file(int fd, const std::string& path);

}  // namespace onramp
