// The program's own standard streams, made ready once at start-up and then
// written through. Each system's half (standard_streams_posix.cpp,
// standard_streams_windows.cpp) knows what can go wrong with them there;
// callers see one interface and no system headers.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "support/os_error.hpp"

namespace onramp {

class StandardStreams {
 public:
  // Readies the streams: call it once, first thing. On POSIX systems a
  // standard descriptor that is closed is held on /dev/null, so that no pipe
  // opened later takes its number (the run ends in failure when /dev/null
  // cannot be opened), and SIGPIPE and SIGXFSZ are ignored, SIGCHLD set to
  // its default. On Windows there is nothing to hold.
  [[nodiscard]] static StandardStreams prepare();

  // Writes all of `bytes` to kStandardOutput or kStandardError (see
  // write_all). A stream that was closed at start-up fails as a write to it
  // would have, so nothing written to it is lost without a word.
  [[nodiscard]] std::optional<OsError> write(int fd, std::string_view bytes) const;

 private:
  std::array<bool, 3> closed_at_start_{};
};

}  // namespace onramp
