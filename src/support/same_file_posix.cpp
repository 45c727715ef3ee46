// same_file() on POSIX systems: one file is one device and inode number.
#include <fcntl.h>
#include <sys/stat.h>

#include "support/same_file.hpp"

namespace onramp {

std::optional<SameFile> same_file(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named_file {};
  if (::fstat(fd, &open_file) != 0 || ::stat(path.c_str(), &named_file) != 0 || open_file.st_dev != named_file.st_dev ||
      open_file.st_ino != named_file.st_ino) {
    return std::nullopt;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  return SameFile{flags != -1 && (static_cast<unsigned>(flags) & O_APPEND) != 0U};
}

}  // namespace onramp
