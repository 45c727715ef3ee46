#include "support/output.hpp"
#include "support/standard_streams.hpp"

namespace onramp {

// Windows hands out no handle by the lowest free number, so a standard handle
// that is closed at start-up cannot be taken by a pipe: it stays null, and a
// write to it fails by itself (write_all). There are no signals to set: a
// reader that has gone fails the write with ERROR_NO_DATA. Standard output
// stays in binary mode because nothing goes through the C runtime's text
// mode: write_all hands the bytes to WriteFile as they are.
StandardStreams StandardStreams::prepare() { return StandardStreams{}; }

std::optional<OsError> StandardStreams::write(int fd, std::string_view bytes) const { return write_all(fd, bytes); }

}  // namespace onramp
