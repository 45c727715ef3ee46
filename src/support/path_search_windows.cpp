// search_path() on Windows: the command prompt's order of PATH and PATHEXT
// (windows_search.hpp), without the current folder it would search first.
// A PE image ("MZ") is Runnable; a batch file is NotAProgram with the detail
// "cmd.exe", since Windows would run it through cmd.exe and its quoting, and
// so is any other file; links are followed, a dangling one and a loop passed
// over as on POSIX systems. There are no interpreters and no execute bits.
#include <windows.h>

#include <algorithm>
#include <array>
#include <utility>

#include "support/expected.hpp"
#include "support/path_search.hpp"
#include "support/windows_search.hpp"
#include "support/windows_text.hpp"

namespace onramp {
namespace {

// The first two bytes of `file`, links followed; nothing with the error
// when it cannot be opened.
Expected<std::string, DWORD> first_bytes(const std::wstring& file) {
  const HANDLE handle =
      ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return Unexpected{::GetLastError()};
  }
  std::array<char, 2> start{};
  DWORD got = 0;
  const BOOL read = ::ReadFile(handle, start.data(), static_cast<DWORD>(start.size()), &got, nullptr);
  ::CloseHandle(handle);
  return std::string(start.data(), read != 0 ? got : 0);
}

Candidate classify(std::string path) {
  const std::wstring file = widen(path);
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return {std::move(path), CandidateKind::Absent, {}};
  }
  const Expected<std::string, DWORD> start = first_bytes(file);
  if (!start) {
    if (start.error() == ERROR_CANT_RESOLVE_FILENAME) {
      return {std::move(path), CandidateKind::LinkLoop, {}};
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (start.error() == ERROR_FILE_NOT_FOUND || start.error() == ERROR_PATH_NOT_FOUND)) {
      return {std::move(path), CandidateKind::DanglingLink, {}};
    }
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {std::move(path), CandidateKind::Directory, {}};
  }
  if (is_batch_file(path)) {
    return {std::move(path), CandidateKind::NotAProgram, "cmd.exe"};
  }
  // A file that cannot be read may still be started: only the system can tell.
  if (!start || start.value() == "MZ") {
    return {std::move(path), CandidateKind::Runnable, {}};
  }
  return {std::move(path), CandidateKind::NotAProgram, {}};
}

}  // namespace

PathSearch search_path(std::string_view name, std::string_view path_list) {
  PathSearch search;
  for (std::string& path : windows_search_candidates(name, path_list, environment_variable(L"PATHEXT"))) {
    search.candidates.push_back(classify(std::move(path)));
  }
  search.chosen = first_to_run(search.candidates);
  return search;
}

PathSearch search_path(std::string_view name) { return search_path(name, environment_variable(L"PATH").value_or("")); }

}  // namespace onramp
