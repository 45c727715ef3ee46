// Looks a program up on PATH as a POSIX shell does, and says what each file
// of that name on the way is, so that the start and the explanation of a
// failed start read one and the same account. It reads file metadata, link
// targets and the first bytes of files; it never runs anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace onramp {

// What one PATH entry holds under the name looked up. bash and dash agree
// on the kinds they pass over (see search_path).
enum class CandidateKind : std::uint8_t {
  Absent,              // nothing of that name (or the folder cannot be searched)
  DanglingLink,        // a symbolic link whose target does not exist; `detail` is the link's own target
  LinkLoop,            // symbolic links that lead round in a loop; `detail` is the link's own target
  Directory,           // a directory
  NotExecutable,       // a file this user may not execute
  MissingInterpreter,  // an executable "#!" script whose interpreter does not exist; `detail` names it
  NotAProgram,         // executable, but neither a binary nor a "#!" script
  Runnable,            // an executable binary, or a "#!" script whose interpreter exists
};

struct Candidate {
  std::string path;  // the entry joined with the name ("./ruff" for an empty entry)
  CandidateKind kind;
  std::string detail;  // as the kind says; empty otherwise
};

struct PathSearch {
  std::vector<Candidate> candidates;  // one per PATH entry, in PATH's order
  // The candidate the shell runs, and `command -v` shows: the first
  // executable file (Runnable, MissingInterpreter or NotAProgram). Nothing
  // when there is none.
  std::optional<std::size_t> chosen;

  [[nodiscard]] const Candidate* chosen_candidate() const { return chosen ? &candidates[*chosen] : nullptr; }
  // The first candidate of one of `kinds`, in PATH's order; nullptr when none is.
  [[nodiscard]] const Candidate* first_of(std::initializer_list<CandidateKind> kinds) const;
};

// Classifies `name` in every entry of `path_list` (a PATH value; an empty
// entry is the current folder), and picks the one a shell runs. Dangling
// links, loops, directories and files without execute permission are passed
// over, as bash and dash do. The first executable file is chosen even when
// its interpreter is missing: bash then fails on it, and `command -v` names
// it in both shells.
[[nodiscard]] PathSearch search_path(std::string_view name, std::string_view path_list);

// The candidate a shell runs: the first executable file (Runnable,
// MissingInterpreter or NotAProgram); nothing when there is none. Both
// systems' searches choose by it.
[[nodiscard]] std::optional<std::size_t> first_to_run(const std::vector<Candidate>& candidates);

// search_path over the PATH of this process. Without PATH, the C library's
// default (/bin:/usr/bin) is searched.
[[nodiscard]] PathSearch search_path(std::string_view name);

}  // namespace onramp
