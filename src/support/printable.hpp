// Text another program wrote, made safe and short enough to show on a
// terminal: ill-formed UTF-8 repaired, terminal styling dropped, every other
// control character made visible, and split into its last few lines of
// bounded length. Pure text: where it came from and where it goes are the
// caller's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace onramp {

// Of a longer line, only its last bytes are shown.
inline constexpr std::size_t kMostLineBytes = 400;

struct PrintableLines {
  std::vector<std::string> lines;  // printable, without line feeds
  bool left_out = false;           // more was written than these lines show
};

// `raw` as one line that is safe to show on a terminal: ill-formed UTF-8
// becomes U+FFFD, terminal styling (escape-[ sequences) is dropped, and any
// other control character, except a tab, is written as \xNN (\u00NN for the
// C1 controls). A carriage return at the end (of a CRLF line) is dropped.
[[nodiscard]] std::string printable_line(std::string_view raw);

// The last `most` lines of `text`, each as printable_line gives it. A line
// longer than kMostLineBytes shows only its end, from the start of a
// character, and blank lines at the end are not shown. Empty when `text`
// holds nothing but blank lines; left_out when lines were dropped or
// cut, never when no line is left.
[[nodiscard]] PrintableLines printable_lines(std::string_view text, std::size_t most);

// The first `most` lines of `text`, each as printable_line gives it. A line
// longer than kMostLineBytes shows only its start, up to the end of a
// character, and blank lines at the end are not shown. left_out when lines
// were dropped or cut.
[[nodiscard]] PrintableLines printable_first_lines(std::string_view text, std::size_t most);

}  // namespace onramp
