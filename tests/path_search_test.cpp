// The search of PATH: what each file of the name is, and which one a shell
// runs. What bash and dash make of the same layouts, and what the program
// then says, is in binary_test.cpp.
#include "support/path_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support.hpp"

namespace onramp {
namespace {

namespace fs = std::filesystem;
using onramp::testing::StandIn;
using onramp::testing::TempDir;
using onramp::testing::write_stand_in;

// One PATH entry's folder, made by `set_up`, and what its `ruff` must be found as.
struct Entry {
  std::function<void(const fs::path& folder)> set_up;
  CandidateKind kind;
  std::string detail;
};

void nothing(const fs::path& /*folder*/) {}
void runnable(const fs::path& folder) { write_stand_in(folder, "echo '[]'"); }

TEST(PathSearch, ClassifiesEveryCandidate) {
  struct Case {
    std::string_view desc;
    Entry entry;
  };
  const Case cases[] = {
      {"nothing there", {nothing, CandidateKind::Absent, ""}},
      {"a #! script", {runnable, CandidateKind::Runnable, ""}},
      {"a binary", {[](const fs::path& f) { fs::copy_file("/bin/true", f / "ruff"); }, CandidateKind::Runnable, ""}},
      {"a link to a runnable file",
       {[](const fs::path& f) { fs::create_symlink("/bin/true", f / "ruff"); }, CandidateKind::Runnable, ""}},
      {"a dangling link",
       {[](const fs::path& f) { fs::create_symlink("/nowhere/ruff", f / "ruff"); }, CandidateKind::DanglingLink,
        "/nowhere/ruff"}},
      {"a link to itself",
       {[](const fs::path& f) { fs::create_symlink("ruff", f / "ruff"); }, CandidateKind::LinkLoop, "ruff"}},
      {"two links to each other",
       {[](const fs::path& f) {
          fs::create_symlink("other", f / "ruff");
          fs::create_symlink("ruff", f / "other");
        },
        CandidateKind::LinkLoop, "other"}},
      {"a directory", {[](const fs::path& f) { fs::create_directory(f / "ruff"); }, CandidateKind::Directory, ""}},
      {"a link to a directory",
       {[](const fs::path& f) { fs::create_directory_symlink("/", f / "ruff"); }, CandidateKind::Directory, ""}},
      {"not executable",
       {[](const fs::path& f) { write_stand_in(f, "echo '[]'", StandIn::NotExecutable); }, CandidateKind::NotExecutable,
        ""}},
      {"a script whose interpreter is gone, with an argument",
       {[](const fs::path& f) { write_stand_in(f, "#!/nowhere/python3 -E\nimport ruff", StandIn::NoShebang); },
        CandidateKind::MissingInterpreter, "/nowhere/python3"}},
      {"a #! line that names no interpreter",
       {[](const fs::path& f) { write_stand_in(f, "#!  \nimport ruff", StandIn::NoShebang); },
        CandidateKind::MissingInterpreter, ""}},
      {"a script with a space after #! and a CRLF line end",
       {[](const fs::path& f) { write_stand_in(f, "#! /bin/sh\r\necho '[]'", StandIn::NoShebang); },
        CandidateKind::Runnable, ""}},
      {"executable text without #!",
       {[](const fs::path& f) { write_stand_in(f, "echo '[]'", StandIn::NoShebang); }, CandidateKind::NotAProgram, ""}},
      {"an empty executable file",
       {[](const fs::path& f) { write_stand_in(f, "", StandIn::NoShebang); }, CandidateKind::NotAProgram, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir folder;
    c.entry.set_up(folder.path());
    const PathSearch search = search_path("ruff", folder.path().string());
    ASSERT_EQ(search.candidates.size(), 1U);
    EXPECT_EQ(search.candidates[0].path, (folder.path() / "ruff").string());
    EXPECT_EQ(search.candidates[0].kind, c.entry.kind);
    EXPECT_EQ(search.candidates[0].detail, c.entry.detail);
  }
}

// An executable file without "#!" is a program only in the format this
// system's kernel starts: ELF on Linux, Mach-O on macOS (thin 64-bit, or
// universal, which a Java class file resembles but for its version).
TEST(PathSearch, TellsThisSystemsProgramsByTheirFirstBytes) {
#ifdef __APPLE__
  constexpr bool kMachO = true;
#else
  constexpr bool kMachO = false;
#endif
  struct Case {
    std::string_view desc;
    std::string_view start;
    bool program;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"ELF",
       "\x7f"
       "ELF\x02\x01\x01\0"sv,
       !kMachO},
      {"thin 64-bit Mach-O", "\xcf\xfa\xed\xfe\x0c\0\0\x01"sv, kMachO},
      {"universal Mach-O, two processors", "\xca\xfe\xba\xbe\0\0\0\x02"sv, kMachO},
      {"universal Mach-O with 64-bit offsets", "\xca\xfe\xba\xbf\0\0\0\x02"sv, kMachO},
      {"a Java class file, version 52", "\xca\xfe\xba\xbe\0\0\0\x34"sv, false},
      {"a universal header cut short", "\xca\xfe\xba\xbe"sv, false},
      {"thin 32-bit Mach-O, which no current macOS runs", "\xce\xfa\xed\xfe\x07\0\0\0"sv, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const TempDir folder;
    folder.write("ruff", c.start);
    fs::permissions(folder.path() / "ruff", fs::perms::owner_exec, fs::perm_options::add);
    const PathSearch search = search_path("ruff", folder.path().string());
    ASSERT_EQ(search.candidates.size(), 1U);
    EXPECT_EQ(search.candidates[0].kind, c.program ? CandidateKind::Runnable : CandidateKind::NotAProgram);
  }
}

// The one chosen is the first executable file, past whatever a shell passes
// over; a script whose interpreter is gone is chosen, as `command -v` names it.
TEST(PathSearch, ChoosesTheFileAShellRuns) {
  const auto not_executable = [](const fs::path& f) { write_stand_in(f, "echo '[]'", StandIn::NotExecutable); };
  const auto missing_interpreter = [](const fs::path& f) {
    write_stand_in(f, "#!/nowhere/python3\nimport ruff", StandIn::NoShebang);
  };
  const auto loop = [](const fs::path& f) { fs::create_symlink("ruff", f / "ruff"); };
  const auto dangling = [](const fs::path& f) { fs::create_symlink("/nowhere/ruff", f / "ruff"); };
  const auto directory = [](const fs::path& f) { fs::create_directory(f / "ruff"); };
  struct Case {
    std::string_view desc;
    std::vector<std::function<void(const fs::path&)>> entries;
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      {"nothing anywhere", {nothing, nothing}, std::nullopt},
      {"past everything a shell passes over", {nothing, loop, dangling, directory, not_executable, runnable}, 5},
      {"the first of two", {runnable, runnable}, 0},
      {"a script whose interpreter is gone, before a working one", {missing_interpreter, runnable}, 0},
      {"only files that cannot be run", {loop, not_executable, dangling}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    std::vector<std::unique_ptr<TempDir>> folders;
    std::string path_list;
    for (const auto& set_up : c.entries) {
      folders.push_back(std::make_unique<TempDir>());
      set_up(folders.back()->path());
      path_list.append(path_list.empty() ? "" : ":").append(folders.back()->path().string());
    }
    const PathSearch search = search_path("ruff", path_list);
    ASSERT_EQ(search.candidates.size(), c.entries.size());
    EXPECT_EQ(search.chosen, c.chosen);
  }
}

// How PATH is split: an empty entry, at either end or in the middle, is the
// current folder, named "./ruff" as bash names it; a trailing slash is not doubled.
TEST(PathSearch, SplitsPathAsTheShellDoes) {
  struct Case {
    std::string_view path_list;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"", {"./ruff"}},
      {":/usr/bin", {"./ruff", "/usr/bin/ruff"}},
      {"/usr/bin::/bin", {"/usr/bin/ruff", "./ruff", "/bin/ruff"}},
      {"/usr/bin:", {"/usr/bin/ruff", "./ruff"}},
      {"/usr/bin/:relative/bin", {"/usr/bin/ruff", "relative/bin/ruff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path_list);
    std::vector<std::string> paths;
    for (const Candidate& candidate : search_path("ruff", c.path_list).candidates) {
      paths.push_back(candidate.path);
    }
    EXPECT_EQ(paths, c.paths);
  }
}

}  // namespace
}  // namespace onramp
