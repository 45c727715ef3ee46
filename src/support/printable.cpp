#include "support/printable.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "support/utf8.hpp"

namespace onramp {
namespace {

void append_escape(std::string& out, const char* format, unsigned value) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), format, value);
  out.append(text.data());
}

// The length of an escape-[ sequence starting at `at` (ECMA-48: parameter
// bytes, intermediate bytes, one final byte), or 0 when it is not complete.
std::size_t styling_length(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at + 1] != '[') {
    return 0;
  }
  std::size_t end = at + 2;
  while (end < text.size() && text[end] >= 0x30 && text[end] <= 0x3F) {
    ++end;
  }
  while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x2F) {
    ++end;
  }
  if (end < text.size() && text[end] >= 0x40 && text[end] <= 0x7E) {
    return end + 1 - at;
  }
  return 0;
}

// `text` without the line feeds, carriage returns, spaces and tabs at its end.
std::string_view without_blank_end(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string printable_line(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') {
    raw.remove_suffix(1);
  }
  const std::string text = is_valid_utf8(raw) ? std::string(raw) : repair_utf8(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x1B) {
      if (const std::size_t length = styling_length(text, i); length > 0) {
        i += length - 1;
        continue;
      }
    }
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      append_escape(out, "\\x%02x", byte);
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, which some terminals take as controls. After the
      // repair a 0xC2 is always followed by a continuation byte (0x80 or more).
      append_escape(out, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

PrintableLines printable_first_lines(std::string_view text, std::size_t most) {
  text = without_blank_end(text);
  PrintableLines lines;
  while (!text.empty() && lines.lines.size() < most) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    if (line.size() > kMostLineBytes) {
      // Only the start of a very long line, up to the end of a character.
      std::size_t to = kMostLineBytes;
      while (to > 0 && (static_cast<unsigned char>(line[to]) & 0xC0U) == 0x80U) {
        --to;
      }
      line = line.substr(0, to);
      lines.left_out = true;
    }
    lines.lines.push_back(printable_line(line));
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
  }
  lines.left_out = lines.left_out || !text.empty();
  return lines;
}

PrintableLines printable_lines(std::string_view text, std::size_t most) {
  text = without_blank_end(text);
  // From the last line back, until `most` are taken.
  std::vector<std::string_view> raw_lines;
  bool left_out = false;
  while (!text.empty()) {
    const std::size_t newline = text.rfind('\n');
    const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
    if (raw_lines.size() == most) {
      left_out = true;
      break;
    }
    std::string_view line = text.substr(start);
    if (line.size() > kMostLineBytes) {
      // Only the end of a very long line, from the start of a character.
      std::size_t from = line.size() - kMostLineBytes;
      while (from < line.size() && (static_cast<unsigned char>(line[from]) & 0xC0U) == 0x80U) {
        ++from;
      }
      line.remove_prefix(from);
      left_out = true;
    }
    raw_lines.push_back(line);
    text.remove_suffix(text.size() - (newline == std::string_view::npos ? 0 : newline));
  }
  PrintableLines lines;
  lines.left_out = left_out && !raw_lines.empty();
  std::reverse(raw_lines.begin(), raw_lines.end());
  for (const std::string_view line : raw_lines) {
    lines.lines.push_back(printable_line(line));
  }
  return lines;
}

}  // namespace onramp
