// A program's argument list as the one command-line string that Windows'
// CreateProcessW takes, quoted so that the C runtime's parser (the MSVCRT
// rules, which CommandLineToArgvW and Rust's standard library follow too)
// gives the child back exactly these arguments. Pure text, on every platform,
// so that its rules are tested wherever the tests run.
#pragma once

#include <string>
#include <vector>

namespace onramp {

// argv[0] is the program's name, which the parser reads by a rule of its own:
// everything up to the next quote when it starts with one, else up to the
// first space or tab, with no backslash escapes. It is quoted when it holds a
// space or a tab or is empty; a name with a quote in it cannot be written and
// loses its quotes. Every later argument is quoted when it is empty or holds
// a space, a tab, a line feed, a vertical tab or a quote, with each quote and
// the backslashes before it escaped; an argument without any of these is
// written as it is, backslashes and all.
[[nodiscard]] std::string windows_command_line(const std::vector<std::string>& argv);

}  // namespace onramp
