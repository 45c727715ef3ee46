#include <windows.h>

#include "support/output.hpp"
#include "support/standard_streams.hpp"

namespace onramp {

// Windows hands out no handle by the lowest free number, so a standard handle
// that is closed at start-up (null) cannot be taken by a pipe and needs no
// holding; it is remembered, and a write to it fails with
// ERROR_INVALID_HANDLE. There are no signals to set: a reader that has gone
// fails the write with ERROR_NO_DATA. Standard output stays in binary mode
// because nothing goes through the C runtime's text mode: write_all hands
// the bytes to WriteFile as they are.
StandardStreams StandardStreams::prepare() {
  StandardStreams streams;
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (std::size_t i = 0; i < streams.closed_at_start_.size(); ++i) {
    const HANDLE handle = ::GetStdHandle(which[i]);
    streams.closed_at_start_.at(i) = handle == nullptr || handle == INVALID_HANDLE_VALUE;
  }
  return streams;
}

std::optional<OsError> StandardStreams::write(int fd, std::string_view bytes) const {
  if (closed_at_start_.at(static_cast<std::size_t>(fd))) {
    return OsError{ERROR_INVALID_HANDLE};
  }
  return write_all(fd, bytes);
}

}  // namespace onramp
