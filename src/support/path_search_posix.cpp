#include "support/path_search.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace onramp {
namespace {

// The C library's search when PATH is not set at all.
constexpr std::string_view kDefaultPath = "/bin:/usr/bin";
// As much of a file's start as the kernel reads for its "#!" line.
constexpr std::size_t kFirstBytes = 256;

// The target a symbolic link names, as it is written; empty when it cannot be read.
std::string link_target(const std::string& link) {
  std::array<char, 4096> target{};
  const ssize_t got = ::readlink(link.c_str(), target.data(), target.size());
  return got <= 0 ? std::string() : std::string(target.data(), static_cast<std::size_t>(got));
}

// Up to kFirstBytes of the start of `file`; nothing when it cannot be read.
std::optional<std::string> first_bytes(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string start(kFirstBytes, '\0');
  std::size_t have = 0;
  while (have < start.size()) {
    const ssize_t got = ::read(fd, start.data() + have, start.size() - have);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  start.resize(have);
  return start;
}

// The interpreter a "#!" line names: its first word, empty when it names none.
std::string interpreter_of(std::string_view start) {
  const std::string_view line = start.substr(0, start.find('\n')).substr(2);
  const std::size_t from = line.find_first_not_of(" \t");
  if (from == std::string_view::npos) {
    return {};
  }
  const std::size_t to = line.find_first_of(" \t\r", from);
  return std::string(line.substr(from, to == std::string_view::npos ? to : to - from));
}

// Whether `start`, a file's first bytes, is a program this system's kernel
// starts directly: Mach-O on macOS, ELF elsewhere (each refuses the other's
// with ENOEXEC). On macOS: a thin 64-bit Mach-O, the form of arm64 and x86_64
// alike, or a universal one (32- or 64-bit offsets), big-endian. A Java class
// file begins as a universal binary does; the next four bytes tell them
// apart, as Apple's `file` does: a universal binary's number of processors
// is small, a class file's version is 45 or more there.
bool is_binary(std::string_view start) {
#ifdef __APPLE__
  constexpr std::string_view kThin64 = "\xcf\xfa\xed\xfe";
  constexpr std::string_view kUniversal = "\xca\xfe\xba\xbe";
  constexpr std::string_view kUniversal64 = "\xca\xfe\xba\xbf";
  constexpr std::uint32_t kMostProcessors = 20;
  if (start.starts_with(kThin64)) {
    return true;
  }
  if (!start.starts_with(kUniversal) && !start.starts_with(kUniversal64)) {
    return false;
  }
  if (start.size() < 8) {
    return false;
  }
  std::uint32_t processors = 0;
  for (std::size_t i = 4; i < 8; ++i) {
    processors = (processors << 8U) | static_cast<unsigned char>(start[i]);
  }
  return processors < kMostProcessors;
#else
  return start.starts_with(
      "\x7f"
      "ELF");
#endif
}

Candidate classify(std::string path) {
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0) {
    return {std::move(path), CandidateKind::Absent, {}};
  }
  struct stat followed {};
  if (::stat(path.c_str(), &followed) != 0) {
    if (errno == ELOOP) {
      std::string target = link_target(path);
      return {std::move(path), CandidateKind::LinkLoop, std::move(target)};
    }
    if (S_ISLNK(own.st_mode) && (errno == ENOENT || errno == ENOTDIR)) {
      std::string target = link_target(path);
      return {std::move(path), CandidateKind::DanglingLink, std::move(target)};
    }
    return {std::move(path), CandidateKind::Absent, {}};
  }
  if (S_ISDIR(followed.st_mode)) {
    return {std::move(path), CandidateKind::Directory, {}};
  }
  // The system runs regular files alone; anything else it refuses as it
  // refuses a file without execute permission.
  if (!S_ISREG(followed.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    return {std::move(path), CandidateKind::NotExecutable, {}};
  }
  const std::optional<std::string> start = first_bytes(path);
  if (!start) {
    // Executable but not readable: only the system can tell what it is.
    return {std::move(path), CandidateKind::Runnable, {}};
  }
  if (start->starts_with("#!")) {
    std::string interpreter = interpreter_of(*start);
    struct stat found {};
    const bool exists = !interpreter.empty() && ::stat(interpreter.c_str(), &found) == 0;
    return {std::move(path), exists ? CandidateKind::Runnable : CandidateKind::MissingInterpreter,
            exists ? std::string() : std::move(interpreter)};
  }
  return {std::move(path), is_binary(*start) ? CandidateKind::Runnable : CandidateKind::NotAProgram, {}};
}

}  // namespace

PathSearch search_path(std::string_view name, std::string_view path_list) {
  PathSearch search;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path_list.find(':', start);
    const std::string_view entry = path_list.substr(start, colon == std::string_view::npos ? colon : colon - start);
    std::string path = entry.empty() ? std::string(".") : std::string(entry);
    if (!path.ends_with('/')) {
      path.push_back('/');
    }
    search.candidates.push_back(classify(path.append(name)));
    if (colon == std::string_view::npos) {
      break;
    }
    start = colon + 1;
  }
  search.chosen = first_to_run(search.candidates);
  return search;
}

PathSearch search_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  return search_path(name, path == nullptr ? kDefaultPath : std::string_view(path));
}

}  // namespace onramp
