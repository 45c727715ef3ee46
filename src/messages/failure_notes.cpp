#include "messages/failure_notes.hpp"

#include <cctype>
#include <csignal>
#include <cstdint>

#include "catalogue/linter.hpp"
#include "ruff_reader/ruff_findings.hpp"

namespace onramp {
namespace {

constexpr std::string_view kIndent = "    ";
// This build's version, from the build's one source of it (CMake's project()).
constexpr std::string_view kOnrampVersion = ONRAMP_VERSION;
constexpr std::size_t kMostMessageLines = 20;

// What ruff releases write, as measured by running each of them (the table of
// releases in the README, tested by tests/e2e/ruff_versions.py).
// The oldest release whose output ruff-onramp reads correctly on every project.
constexpr std::string_view kOldestReadRelease = "0.12.8";
// The releases that write a null code, and no rule name, for every file they
// cannot parse. (From 0.15.18 on, preview writes a null code too, with the
// name "invalid-syntax", which is read.)
constexpr std::string_view kNullCodesFrom = "0.5.0";
constexpr std::string_view kNullCodesUntil = "0.12.7";

// Family prefixes that older releases wrote, and what they write now.
struct RenamedPrefix {
  std::string_view old_prefix;
  std::string_view new_prefix;
  std::string_view renamed_in;
  std::string_view family;
};
constexpr RenamedPrefix kRenamedPrefixes[] = {
    {"TCH", "TC", "0.8.0", "flake8-type-checking"},
    {"TRIO", "ASYNC", "0.5.0", "flake8-trio"},
};

// The names of Linux's standard signals, as glibc's sigabbrev_np gives them
// (SIGPOLL, not SIGIO, for 29). Kept here rather than asked of the C library:
// sigabbrev_np came with glibc 2.32 and musl has none, and the program is to
// run on older glibc and on musl too. Real-time signals have no name.
std::string signal_name(int signal) {
#ifdef _WIN32
  // No child ends by a signal on Windows, and its C library names six.
  static_cast<void>(signal);
#else
  struct SignalName {
    int number;
    std::string_view name;
  };
  static constexpr SignalName kNames[] = {
      {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},   {SIGILL, "SIGILL"},
      {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},     {SIGFPE, "SIGFPE"},
      {SIGKILL, "SIGKILL"},     {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"},   {SIGUSR2, "SIGUSR2"},
      {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},   {SIGCHLD, "SIGCHLD"},
      {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"},   {SIGTTIN, "SIGTTIN"},
      {SIGTTOU, "SIGTTOU"},     {SIGURG, "SIGURG"},   {SIGXCPU, "SIGXCPU"},   {SIGXFSZ, "SIGXFSZ"},
      {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGWINCH, "SIGWINCH"}, {SIGSYS, "SIGSYS"},
  // Linux's alone: macOS has none of these three.
#ifdef SIGSTKFLT
      {SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGPOLL
      {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGPWR
      {SIGPWR, "SIGPWR"},
#endif
  };
  for (const SignalName& known : kNames) {
    if (known.number == signal) {
      return std::string(known.name);
    }
  }
#endif
  return "an unknown signal";
}

// The exception codes (NTSTATUS) that end a Windows program which crashed,
// could not be loaded, or was stopped, with what each means; any other exit
// code is a program's own.
struct WindowsEnd {
  enum class Kind : std::uint8_t { Crash, Load, Stop };
  std::uint32_t code;
  Kind kind;
  std::string_view meaning;
};
constexpr WindowsEnd kWindowsEnds[] = {
    {0x80000003, WindowsEnd::Kind::Crash, "breakpoint"},
    {0xC0000005, WindowsEnd::Kind::Crash, "access violation"},
    {0xC0000006, WindowsEnd::Kind::Crash, "in-page error: its file could not be read"},
    {0xC0000017, WindowsEnd::Kind::Crash, "out of memory"},
    {0xC000001D, WindowsEnd::Kind::Crash, "illegal instruction"},
    {0xC0000025, WindowsEnd::Kind::Crash, "noncontinuable exception"},
    {0xC000007B, WindowsEnd::Kind::Load, "invalid image format: built for another machine"},
    {0xC000008C, WindowsEnd::Kind::Crash, "array bounds exceeded"},
    {0xC0000094, WindowsEnd::Kind::Crash, "integer division by zero"},
    {0xC0000095, WindowsEnd::Kind::Crash, "integer overflow"},
    {0xC0000096, WindowsEnd::Kind::Crash, "privileged instruction"},
    {0xC00000FD, WindowsEnd::Kind::Crash, "stack overflow"},
    {0xC0000135, WindowsEnd::Kind::Load, "a DLL it needs was not found"},
    {0xC0000139, WindowsEnd::Kind::Load, "an entry point in a DLL was not found"},
    {0xC000013A, WindowsEnd::Kind::Stop, "Ctrl-C or Ctrl-Break"},
    {0xC0000142, WindowsEnd::Kind::Load, "a DLL failed to initialise"},
    {0xC0000374, WindowsEnd::Kind::Crash, "heap corruption"},
    // Rust's abort (and a panic where panics abort) ends with this one too.
    {0xC0000409, WindowsEnd::Kind::Crash, "fail-fast: an abort, or a stack buffer overrun"},
    {0xC0000417, WindowsEnd::Kind::Crash, "invalid parameter to the C runtime"},
};

const WindowsEnd* windows_end(const ChildEnd& end, System system) {
  if (system != System::Windows || end.how != ChildEnd::How::Exited) {
    return nullptr;
  }
  for (const WindowsEnd& known : kWindowsEnds) {
    if (known.code == end.code) {
      return &known;
    }
  }
  return nullptr;
}

// 0xC0000005, as Windows' documentation writes exception codes.
std::string hexadecimal(std::uint32_t code) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text = "0x00000000";
  for (std::size_t i = text.size(); code != 0; code >>= 4U) {
    text[--i] = kDigits[code & 0xFU];
  }
  return text;
}

// `text`, as the hints quote names and codes.
std::string in_backquotes(std::string_view text) { return std::string("`").append(text).append("`"); }

// The lines of ruff's standard error, indented, after a marker when earlier
// ones were left out.
void append_indented(std::vector<std::string>& notes, const PrintableLines& stderr_lines) {
  if (stderr_lines.left_out) {
    notes.push_back(std::string(kIndent) + "[... earlier lines left out ...]");
  }
  for (const std::string& line : stderr_lines.lines) {
    notes.push_back(line.empty() ? line : std::string(kIndent) + line);
  }
}

// When something other than ruff wrote into ruff's output; `first` says how that shows.
std::vector<std::string> not_ruff_output_hints(std::string_view first, const RuffRun& run,
                                               System system = kThisSystem) {
  std::vector<std::string> hints = {
      std::string(first), "a wrapper script named `ruff`, or a `ruff` that prints a banner or a message of its own."};
  if (!run.path.empty()) {
    hints.push_back("The `ruff` that ran, the first on PATH: " + printable_line(run.path));
  }
  hints.emplace_back("To see what it prints, run it here by hand:");
  hints.push_back(std::string(kIndent) + command_by_hand(run, system));
  return hints;
}

// What ruff said of its crash: the file it was checking, and the start and
// the end of its message, with a marker where lines were left out.
std::vector<std::string> panic_hints(const RuffPanic& panic) {
  std::string file = "a file";
  if (!panic.file.empty()) {
    file = in_backquotes(printable_line(panic.file) + (panic.file_bytes > panic.file.size() ? "..." : ""));
  }
  std::vector<std::string> hints = {"ruff itself crashed while checking " + file + ":",
                                    "that is a bug in ruff, not a problem in your code."};
  const std::string_view start = panic.message_start;
  if (!start.empty()) {
    hints.emplace_back("ruff's message:");
    const bool whole = panic.message_bytes <= start.size();
    const PrintableLines all = printable_first_lines(start, kMostMessageLines);
    std::vector<std::string> lines;
    if (whole && !all.left_out) {
      lines = all.lines;
    } else {
      // The start and the end, each half of what is shown.
      const PrintableLines first = printable_first_lines(start, kMostMessageLines / 2);
      const PrintableLines last =
          whole ? printable_lines(start, kMostMessageLines / 2) : panic.message_end.last_lines(kMostMessageLines / 2);
      lines = first.lines;
      lines.emplace_back("[... lines left out ...]");
      lines.insert(lines.end(), last.lines.begin(), last.lines.end());
    }
    for (const std::string& line : lines) {
      hints.push_back(line.empty() ? line : std::string(kIndent) + line);
    }
  }
  hints.emplace_back("Upgrade ruff, or exclude that file from ruff's checks; ruff's developers collect such");
  hints.emplace_back("crashes at https://github.com/astral-sh/ruff/issues");
  return hints;
}

}  // namespace

std::string describe_end(const ChildEnd& end, System system) {
  if (const WindowsEnd* known = windows_end(end, system)) {
    const std::string code = hexadecimal(known->code);
    const std::string meaning(known->meaning);
    switch (known->kind) {
      case WindowsEnd::Kind::Crash: return "ruff crashed with exception " + code + " (" + meaning + ")";
      case WindowsEnd::Kind::Load: return "ruff could not be loaded: exception " + code + " (" + meaning + ")";
      case WindowsEnd::Kind::Stop: return "ruff was stopped with exit code " + code + " (" + meaning + ")";
    }
  }
  switch (end.how) {
    case ChildEnd::How::Exited:
      if (system == System::Windows && end.code > 0x7FFFFFFFU) {
        return "ruff exited with status " + std::to_string(end.code) + " (" + hexadecimal(end.code) + ")";
      }
      return "ruff exited with status " + std::to_string(end.code);
    case ChildEnd::How::Signalled:
      return "ruff was killed by signal " + std::to_string(end.code) + " (" + signal_name(static_cast<int>(end.code)) +
             ")";
  }
  return {};
}

bool ended_abnormally(const ChildEnd& end, System system) {
  return end.how == ChildEnd::How::Signalled || windows_end(end, system) != nullptr;
}

std::vector<std::string> ruff_run_notes(const RuffRun& run, System system) {
  const PrintableLines& stderr_lines = run.stderr_lines;
  if (stderr_lines.lines.empty()) {
    return {describe_end(run.end, system)};
  }
  std::vector<std::string> notes = {
      describe_end(run.end, system) +
      (stderr_lines.left_out ? "; the end of what it wrote to standard error:" : "; it wrote to standard error:")};
  append_indented(notes, stderr_lines);
  return notes;
}

std::string command_by_hand(const RuffRun& run, System system) {
  std::string line;
  for (const std::string& name : run.unset) {
    line.append(system == System::Windows ? "set " + name + "=& " : "env -u " + name + " ");
  }
  for (const std::string& word : kRuffCommand) {
    line.append(word).append(" ");
  }
  line.pop_back();
  if (system == System::Windows && !run.unset.empty()) {
    return "cmd /c \"" + line + "\"";
  }
  return line;
}

std::vector<std::string> ruff_warning_notes(const PrintableLines& stderr_lines) {
  if (stderr_lines.lines.empty()) {
    return {};
  }
  std::vector<std::string> notes = {stderr_lines.left_out
                                        ? "The findings above stand; the end of what ruff also wrote to standard error:"
                                        : "The findings above stand; ruff also wrote to standard error:"};
  append_indented(notes, stderr_lines);
  return notes;
}

std::vector<std::string> summary_notes(const RuffFindings& findings) {
  std::vector<std::string> notes;
  // The ruleset cannot ignore these, so ruff goes on failing until they are
  // gone; the summary must not stand alone.
  if (findings.syntax_error_count > 0) {
    const bool one = findings.syntax_error_count == 1;
    notes.push_back("ruff also reported " + std::to_string(findings.syntax_error_count) +
                    (one ? " syntax error, which no ruleset can postpone: ruff reports it"
                         : " syntax errors, which no ruleset can postpone: ruff reports them") +
                    " until those files parse (or are excluded).");
  }
  // One file ruff cannot read puts all of E into the fragment, and with it
  // every E rule for the whole project; that must not go unsaid.
  if (findings.io_error_count > 0) {
    const bool one = findings.io_error_count == 1;
    notes.push_back("ruff could not read " + std::to_string(findings.io_error_count) +
                    (one ? " file (E902 io-error), and it alone may be why \"E\" is ignored: make it"
                         : " files (E902 io-error), and they alone may be why \"E\" is ignored: make them") +
                    " readable UTF-8, or exclude " + (one ? "it" : "them") + ", then run ruff-onramp again.");
  }
  return notes;
}

std::vector<std::string> json_failure_hints(const JsonError& error, const RuffRun& run, System system) {
  const std::string by_hand = std::string(kIndent) + command_by_hand(run, system);
  using Cause = JsonError::Cause;
  // What ruff wrote says what went wrong, whatever ended it.
  switch (error.reason.cause) {
    case Cause::NullCode:
      return {"ruff wrote a diagnostic whose code is null and that has no rule name: ruff " +
                  std::string(kNullCodesFrom) + " to " + std::string(kNullCodesUntil) + " write",
              "that for every file they cannot parse. Upgrade ruff to " + std::string(kOldestReadRelease) +
                  " or newer (`ruff --version` tells",
              "yours), or mend or exclude the files that do not parse (`ruff check` names them)."};
    case Cause::NullCodeOtherName: {
      const bool cut = error.reason.found_name_bytes > error.reason.found_name.size();
      std::string name = in_backquotes(printable_line(error.reason.found_name) + (cut ? "..." : ""));
      if (cut) {
        name.append(" (" + std::to_string(error.reason.found_name_bytes) + " bytes)");
      }
      return {"ruff wrote a diagnostic whose code is null and whose name, " + name + ", is not the name",
              "of a rule (lowercase letters, digits and hyphens, at most " + std::to_string(kMostCodeBytes) +
                  " bytes). No ruff release is known to write",
              "that: is the `ruff` on PATH ruff itself? To see what it prints, run it here by hand:", by_hand};
    }
    case Cause::Malformed:
    case Cause::EmptyOutput:
    case Cause::NotRuffOutput: break;
  }
  if (ended_abnormally(run.end, system)) {
    // Whatever the output looks like, it ended when ruff did, and that is the news.
    std::vector<std::string> hints =
        system == System::Windows
            ? std::vector<std::string>{
                  "ruff did not finish: it ended with an exception code, so it crashed, could not be loaded or",
                  "was stopped. Run ruff-onramp again; if ruff crashes again, upgrade ruff or report the crash at",
                  "https://github.com/astral-sh/ruff/issues"}
            : std::vector<std::string>{
                  "ruff did not finish: a signal ended it, so it crashed or was stopped (SIGKILL is often the",
                  "system running out of memory). Run ruff-onramp again; if ruff crashes again, upgrade ruff or",
                  "report the crash at https://github.com/astral-sh/ruff/issues"};
    if (run.stderr_lines.lines.empty()) {
      hints.emplace_back("To see what ruff does, run it here by hand:");
      hints.push_back(by_hand);
    }
    return hints;
  }
  switch (error.reason.cause) {
    case Cause::NotRuffOutput:
      return not_ruff_output_hints(
          "ruff's output holds more than its JSON diagnostics, so something other than ruff wrote into it:", run,
          system);
    case Cause::EmptyOutput:
      if (!run.stderr_lines.lines.empty()) {
        return {"ruff printed no diagnostics, and its message above says why: often a setting in pyproject.toml",
                "or ruff.toml that it cannot read, or a ruff too old for ruff-onramp (it needs " +
                    std::string(kOldestReadRelease) + " or newer;",
                "`ruff --version` tells yours). Mend that, then run ruff-onramp again."};
      }
      return {"ruff printed nothing at all. To see what it does, run it here by hand:", by_hand};
    case Cause::Malformed:
    case Cause::NullCode:
    case Cause::NullCodeOtherName: return {};
  }
  return {};
}

std::vector<std::string> settings_file_output_hints(std::string_view name, bool appends) {
  const std::string file(name);
  const std::string other_file = std::string(kIndent) + "ruff-onramp > ruff-fragment.toml";
  if (appends) {
    return {"Standard output appends to " + file + ", which ruff reads for this project's settings; ruff",
            "was not run, and the file is as it was. Write the fragment to a file of another name, then",
            "merge it into " + file + " by hand (the README's \"Merging the fragment\" says how):", other_file};
  }
  return {"The shell emptied " + file + ", or created it, to take the fragment before ruff-onramp started;",
          "ruff reads that file for this project's settings, so ruff was not run. Put the file back as it was:",
          std::string(kIndent) + "git checkout -- " + file + "    (or remove it, if the shell created it)",
          "then write the fragment to a file of another name:", other_file};
}

std::string shown_code(const UnknownCode& code) {
  return printable_line(code.code) + (code.why == UnknownCode::Why::TooLong ? "..." : "");
}

std::vector<std::string> unknown_code_notes(const UnknownCode& code) {
  switch (code.why) {
    case UnknownCode::Why::NoRule: return {};
    case UnknownCode::Why::TooLong:
      return {"The code is " + std::to_string(code.bytes) + " bytes long; only its start is shown above."};
    case UnknownCode::Why::OneRuleTooMany:
      return {"It is the name of a rule without a code, and ruff's output names " +
              std::to_string(kMostRulesWithoutCode) + " others before it."};
  }
  return {};
}

std::vector<std::string> unknown_code_hints(const UnknownCode& code, const RuffPanic& panic, const RuffRun& run) {
  switch (code.why) {
    case UnknownCode::Why::TooLong:
      return not_ruff_output_hints(
          "No rule code is nearly that long, so something other than ruff wrote into ruff's output:", run);
    case UnknownCode::Why::OneRuleTooMany:
      return not_ruff_output_hints(
          "No ruff has that many rules without a code, so something other than ruff wrote into ruff's output:", run);
    case UnknownCode::Why::NoRule: break;
  }
  if (code.code == kPanicCode) {
    return panic_hints(panic);
  }
  for (const RenamedPrefix& renamed : kRenamedPrefixes) {
    if (code.code.starts_with(renamed.old_prefix) && code.code.size() > renamed.old_prefix.size() &&
        std::isdigit(static_cast<unsigned char>(code.code[renamed.old_prefix.size()])) != 0) {
      return {in_backquotes(shown_code(code)) + " is how ruff before " + std::string(renamed.renamed_in) + " wrote " +
                  std::string(renamed.family) + " codes (" + std::string(renamed.new_prefix) + " since):",
              "this ruff is older than ruff-onramp reads. Upgrade ruff to " + std::string(kOldestReadRelease) +
                  " or newer (`ruff --version` tells yours)."};
    }
  }
  return {"This build of ruff-onramp, " + std::string(kOnrampVersion) + ", knows ruff's " +
              std::to_string(kLinterCount) + " rule families, and " + in_backquotes(shown_code(code)) +
              " belongs to none",
          "of them: ruff is probably newer than ruff-onramp (`ruff --version` tells which ruff this is).",
          "Upgrade ruff-onramp, or use a ruff release from before that family was added."};
}

}  // namespace onramp
