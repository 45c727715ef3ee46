#include "ruff_reader/start_failure.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace onramp {
namespace {

namespace fs = std::filesystem;

// Where the system looks for ruff, in order: each directory of PATH (an
// empty entry is the current directory; without PATH the C library searches
// /bin and /usr/bin) with "/ruff" appended.
std::vector<std::string> path_candidates() {
  const char* path = std::getenv("PATH");
  const std::string_view list = path == nullptr ? "/bin:/usr/bin" : path;
  std::vector<std::string> candidates;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = list.find(':', start);
    const std::string_view entry = list.substr(start, colon == std::string_view::npos ? colon : colon - start);
    candidates.push_back((entry.empty() ? std::string(".") : std::string(entry)) + "/ruff");
    if (colon == std::string_view::npos) {
      return candidates;
    }
    start = colon + 1;
  }
}

// The first file named ruff on PATH, whatever it is (a dangling link included).
std::optional<std::string> first_on_path() {
  for (const std::string& candidate : path_candidates()) {
    struct stat status {};
    if (::lstat(candidate.c_str(), &status) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

bool exists(const std::string& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0;
}

// The interpreter named on a "#!" first line, or nothing when `file` does not start with "#!".
std::optional<std::string> script_interpreter(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string first_line;
  if (!std::getline(in, first_line) || !first_line.starts_with("#!")) {
    return std::nullopt;
  }
  const std::size_t start = first_line.find_first_not_of(" \t", 2);
  if (start == std::string::npos) {
    return std::string();
  }
  const std::size_t end = first_line.find_first_of(" \t\r", start);
  return first_line.substr(start, end == std::string::npos ? end : end - start);
}

// A ruff in the project's own virtual environment, which is not on PATH until
// the environment is activated.
std::optional<std::string> project_environment_ruff() {
  for (const std::string_view environment : {".venv", "venv"}) {
    const std::string candidate = std::string(environment) + "/bin/ruff";
    if (::access(candidate.c_str(), X_OK) == 0) {
      return std::string(environment);
    }
  }
  return std::nullopt;
}

std::vector<std::string> explain_not_found() {
  if (::access("/dev/null", R_OK) != 0) {
    return {"/dev/null is missing or cannot be read, and ruff is started with it as its input:",
            "this system (or container) needs a /dev/null device."};
  }
  const std::optional<std::string> found = first_on_path();
  if (!found) {
    if (const std::optional<std::string> environment = project_environment_ruff()) {
      return {"ruff is not on PATH, but this project has one in " + *environment + "/bin/ruff.",
              "Activate that environment (. " + *environment +
                  "/bin/activate) and run ruff-onramp again, or run: PATH=\"$PWD/" + *environment +
                  "/bin:$PATH\" ruff-onramp"};
    }
    return {"ruff-onramp runs `ruff` from PATH; is ruff installed? https://docs.astral.sh/ruff/installation/"};
  }
  std::error_code ignored;
  if (fs::is_symlink(fs::symlink_status(*found, ignored)) && !exists(*found)) {
    const fs::path target = fs::read_symlink(*found, ignored);
    return {*found + " is a symbolic link to " + target.string() + ", which does not exist.",
            "Reinstall ruff, or remove the link."};
  }
  if (const std::optional<std::string> interpreter = script_interpreter(*found); interpreter && !exists(*interpreter)) {
    return {*found + " is a script for the interpreter " + (interpreter->empty() ? "(none named)" : *interpreter) +
                ", which does not exist.",
            "Was its virtual environment made with a Python that is gone? Recreate the environment, or reinstall "
            "ruff."};
  }
  return {*found + " exists, but the system cannot start it: it may be built for another kind of machine.",
          "Reinstall ruff."};
}

// The first ruff on PATH that the system refuses to run, and why.
std::vector<std::string> explain_refused() {
  for (const std::string& candidate : path_candidates()) {
    struct stat status {};
    if (::stat(candidate.c_str(), &status) != 0) {
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      return {candidate + " is a directory, not a program."};
    }
    if (::access(candidate.c_str(), X_OK) != 0) {
      std::string line = candidate;
      line.append(" is not executable: make it so (chmod +x ").append(candidate).append("), or reinstall ruff.");
      return {line};
    }
  }
  return {};
}

std::vector<std::string> explain_not_a_program() {
  const std::optional<std::string> found = first_on_path();
  if (!found) {
    return {};
  }
  return {*found + " is not a program: neither a binary for this machine nor a script that starts with #!.",
          "Reinstall ruff."};
}

}  // namespace

std::optional<int> start_error_from_path() {
  if (::access("/dev/null", R_OK) != 0) {
    return ENOENT;
  }
  // The search goes on past a file that is missing (a dangling link, a
  // script whose interpreter is gone) or that may not be run, and stops at
  // the first that the system starts or cannot make sense of.
  bool refused = false;
  for (const std::string& candidate : path_candidates()) {
    struct stat status {};
    if (::stat(candidate.c_str(), &status) != 0) {
      continue;
    }
    if (S_ISDIR(status.st_mode) || ::access(candidate.c_str(), X_OK) != 0) {
      refused = true;
      continue;
    }
    if (const std::optional<std::string> interpreter = script_interpreter(candidate)) {
      if (interpreter->empty() || !exists(*interpreter)) {
        continue;
      }
      return std::nullopt;
    }
    std::ifstream in(candidate, std::ios::binary);
    std::array<char, 4> magic{};
    in.read(magic.data(), magic.size());
    if (std::string_view(magic.data(), magic.size()) ==
        "\x7f"
        "ELF") {
      return std::nullopt;
    }
    return ENOEXEC;
  }
  return refused ? EACCES : ENOENT;
}

std::optional<std::string> ruff_on_path() {
  for (const std::string& candidate : path_candidates()) {
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::vector<std::string> explain_start_failure(int error_number) {
  switch (error_number) {
    case ENOENT: return explain_not_found();
    case EACCES: return explain_refused();
    case ENOEXEC: return explain_not_a_program();
    default: return {};
  }
}

}  // namespace onramp
