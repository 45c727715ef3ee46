// What ruff says of a crash of its own: the record with the code "panic"
// names the file it was checking and, in its message, what went wrong. A
// message can be long; its start (what ruff was doing) and its end (where it
// stopped) are kept, in bounded memory.
#pragma once

#include <cstddef>
#include <string>

#include "support/stream_tail.hpp"

namespace onramp {

struct RuffPanic {
  // The most of the file's name and of the message's start that is kept.
  static constexpr std::size_t kMostFileBytes = 1024;
  static constexpr std::size_t kMostMessageStart = std::size_t{4} * 1024;

  bool seen = false;  // a panic record was read
  std::string file;   // its "filename", at most kMostFileBytes of it
  std::size_t file_bytes = 0;
  std::string message_start;  // the first kMostMessageStart bytes of its "message"
  StreamTail message_end;     // and its last bytes
  std::size_t message_bytes = 0;
};

}  // namespace onramp
