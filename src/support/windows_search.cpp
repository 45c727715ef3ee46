/*
 * Builds candidate file names by plain text work, without looking at the disk. items splits both
 * PATH and PATHEXT; windows_search_candidates settles the extensions first, then joins each folder
 * with each of them, so the folder order outranks the extension order.
 */
#include "support/windows_search.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace onramp {
namespace {

// The non-empty ';'-separated items of `list`, each without its quotes.
std::vector<std::string> items(std::string_view list) {
  std::vector<std::string> found;
  std::size_t start = 0;
  // An empty list passes once with an empty item, which is dropped; a last item without ';' ends
  // at the list's size.
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(';', start), list.size());
    std::string item;
    for (const char c : list.substr(start, end - start)) {
      if (c != '"') {
        item.push_back(c);
      }
    }
    if (!item.empty()) {
      found.push_back(std::move(item));
    }
    start = end + 1;
  }
  return found;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  // The size test comes first: it keeps the start of the compared range inside `text`.
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::vector<std::string> windows_search_candidates(std::string_view name, std::string_view path_list,
                                                   std::optional<std::string_view> pathext) {
  std::vector<std::string> extensions = items(pathext.value_or(""));
  if (extensions.empty()) {
    extensions = items(kDefaultPathext);
  }
  // "ruff.exe" ends in .EXE, so one empty extension is left and each folder gives one candidate.
  if (std::ranges::any_of(extensions,
                          [&](const std::string& extension) { return ends_with_ignoring_case(name, extension); })) {
    extensions = {""};
  }
  std::vector<std::string> candidates;
  for (const std::string& entry : items(path_list)) {
    // back() needs a non-empty entry, which items guarantees.
    const bool separated = entry.back() == '\\' || entry.back() == '/';
    for (const std::string& extension : extensions) {
      std::string candidate = entry;
      candidate.append(separated ? "" : "\\").append(name).append(extension);
      candidates.push_back(std::move(candidate));
    }
  }
  return candidates;
}

bool is_batch_file(std::string_view file) {
  return ends_with_ignoring_case(file, ".bat") || ends_with_ignoring_case(file, ".cmd");
}

}  // namespace onramp
