// The two rules of Windows that are plain text, checked on every platform:
// how an argument list is quoted into one command line for the C runtime to
// split again, and where a bare program name is looked for. Under wine, the
// Windows suite checks the same quoting against the C runtime's own parser.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/command_line.hpp"
#include "support/windows_search.hpp"

namespace onramp {
namespace {

TEST(WindowsCommandLine, QuotesWhatTheRuntimeWouldSplitOrEat) {
  struct Case {
    std::string_view desc;
    std::vector<std::string> argv;
    std::string_view line;
  };
  // The first element follows other rules than the rest, because the runtime reads the program
  // name without escapes: its backslashes stay single even inside quotes, and a quote in it is
  // dropped, so ru"ff becomes ruff.
  const Case cases[] = {
      {"ruff's own arguments stay bare",
       {"ruff", "check", "--select", "ALL", "--output-format", "json"},
       "ruff check --select ALL --output-format json"},
      {"a space or a tab", {"ruff", "a b", "c\td"}, "ruff \"a b\" \"c\td\""},
      {"an empty argument", {"ruff", ""}, "ruff \"\""},
      {"a quote is escaped", {"ruff", "say \"hi\""}, R"(ruff "say \"hi\"")"},
      {"a bare quote", {"ruff", "\""}, R"(ruff "\"")"},
      {"backslashes without a quote stay as they are", {"ruff", R"(C:\dir\file)"}, R"(ruff C:\dir\file)"},
      {"backslashes before a quote are doubled, and the quote escaped", {"ruff", R"(a\"b)"}, R"(ruff "a\\\"b")"},
      {"backslashes at the end of a quoted argument are doubled", {"ruff", R"(C:\my dir\)"}, R"(ruff "C:\my dir\\")"},
      {"a program name with a space is quoted, with no escapes",
       {R"(C:\Program Files\ruff\ruff.exe)", "x"},
       R"("C:\Program Files\ruff\ruff.exe" x)"},
      {"a program name cannot hold a quote", {"ru\"ff", "x"}, "ruff x"},
      {"a line feed or a vertical tab is quoted", {"ruff", "a\nb", "c\vd"}, "ruff \"a\nb\" \"c\vd\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    EXPECT_EQ(windows_command_line(c.argv), c.line);
  }
}

// Whole lists are compared, so a missing, extra or swapped candidate fails. The folder is the
// outer loop and the extension the inner one: two folders and two extensions give four paths, with
// both of C:\a before any of D:\b.
TEST(WindowsSearch, TriesEachFolderWithEachExtensionInOrder) {
  // An empty optional stands for an unset PATHEXT, which is a different input from ";;", set but
  // without entries; both must lead to the same four default extensions.
  struct Case {
    std::string_view desc;
    std::string_view name;
    std::string_view path;
    std::optional<std::string_view> pathext;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      {"PATHEXT's order within each folder, PATH's across them",
       "ruff",
       R"(C:\a;D:\b\)",
       ".EXE;.CMD",
       {R"(C:\a\ruff.EXE)", R"(C:\a\ruff.CMD)", R"(D:\b\ruff.EXE)", R"(D:\b\ruff.CMD)"}},
      {"without PATHEXT, the command prompt's default",
       "ruff",
       R"(C:\a)",
       std::nullopt,
       {R"(C:\a\ruff.COM)", R"(C:\a\ruff.EXE)", R"(C:\a\ruff.BAT)", R"(C:\a\ruff.CMD)"}},
      {"a PATHEXT of nothing but separators is none",
       "ruff",
       R"(C:\a)",
       ";;",
       {R"(C:\a\ruff.COM)", R"(C:\a\ruff.EXE)", R"(C:\a\ruff.BAT)", R"(C:\a\ruff.CMD)"}},
      {"empty entries are skipped, never the current folder", "ruff", R"(;C:\a;;)", ".exe", {R"(C:\a\ruff.exe)"}},
      {"quotes around an entry are dropped",
       "ruff",
       R"("C:\Program Files\ruff";C:\b)",
       ".exe",
       {R"(C:\Program Files\ruff\ruff.exe)", R"(C:\b\ruff.exe)"}},
      {"a name with one of the extensions is tried as it is", "ruff.EXE", R"(C:\a)", ".com;.exe", {R"(C:\a\ruff.EXE)"}},
      {"no PATH, nothing to try", "ruff", "", ".exe", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    EXPECT_EQ(windows_search_candidates(c.name, c.path, c.pathext), c.candidates);
  }
}

TEST(WindowsSearch, TellsBatchFilesByTheirExtensionInAnyCase) {
  for (const std::string_view batch : {R"(C:\a\ruff.bat)", R"(C:\a\ruff.CMD)", "ruff.Bat"}) {
    EXPECT_TRUE(is_batch_file(batch)) << batch;
  }
  // Near misses: "bat" as a folder's name, and "cmd" as a whole name without a dot, are no
  // extensions.
  for (const std::string_view program : {R"(C:\a\ruff.exe)", R"(C:\a\ruff.com)", R"(C:\bat\ruff)", "cmd"}) {
    EXPECT_FALSE(is_batch_file(program)) << program;
  }
}

}  // namespace
}  // namespace onramp
