#include "support/stream_tail.hpp"

#include <algorithm>

namespace onramp {

StreamTail::StreamTail(std::size_t capacity) : capacity_(capacity) { ring_.reserve(capacity); }

void StreamTail::append(std::string_view bytes) {
  const std::size_t capacity = capacity_;
  written_ += bytes.size();
  if (bytes.size() >= capacity) {
    ring_.assign(bytes.substr(bytes.size() - capacity));
    next_ = 0;
    return;
  }
  // Filling up: bytes go on the end until the ring is full.
  const std::size_t room = capacity - ring_.size();
  const std::size_t appended = std::min(room, bytes.size());
  ring_.append(bytes.substr(0, appended));
  bytes.remove_prefix(appended);
  // Full: the rest overwrites the oldest bytes, wrapping at the end.
  while (!bytes.empty()) {
    const std::size_t piece = std::min(capacity - next_, bytes.size());
    ring_.replace(next_, piece, bytes.substr(0, piece));
    next_ = (next_ + piece) % capacity;
    bytes.remove_prefix(piece);
  }
}

PrintableLines StreamTail::last_lines(std::size_t most) const {
  const std::string kept = ring_.substr(next_) + ring_.substr(0, next_);
  const std::string_view text = kept;
  if (written_ == kept.size()) {
    return printable_lines(text, most);
  }
  // The first line kept lost its start: it goes, unless it is the only line
  // with anything to show, whose end is all there is.
  if (const std::size_t newline = text.find('\n'); newline != std::string_view::npos) {
    PrintableLines rest = printable_lines(text.substr(newline + 1), most);
    if (!rest.lines.empty()) {
      rest.left_out = true;
      return rest;
    }
  }
  PrintableLines lines = printable_lines(text, most);
  lines.left_out = !lines.lines.empty();
  return lines;
}

}  // namespace onramp
