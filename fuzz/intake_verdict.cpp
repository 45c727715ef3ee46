// Prints the intake's verdict on each regular file of a folder, one line per
// file in name order, for differential.py to compare with another reader:
//   <name> TAB ok [TAB <code in hex> <count>]... [TAB name:<rule name in hex> <count>]...
//                                       codes, then the names of null-code records, in first-seen order
//   <name> TAB error TAB <line> TAB <column> TAB <message>
// Codes are printed in hex because they may hold any character.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record_log.hpp"
#include "ruff_reader/json_intake.hpp"

namespace {

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kDigits[byte >> 4U]);
    out.push_back(kDigits[byte & 0x0FU]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "usage: intake_verdict FOLDER\n");
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string output(static_cast<std::size_t>(std::filesystem::file_size(file)), '\0');
    in.read(output.data(), static_cast<std::streamsize>(output.size()));
    onramp::fuzzing::RecordLog log;
    const std::optional<onramp::JsonError> error = onramp::read_ruff_json(output, log);
    std::string line = file.filename().string();
    if (error) {
      line.append("\terror\t").append(std::to_string(error->line)).append("\t");
      line.append(std::to_string(error->column)).append("\t").append(error->reason.message);
    } else {
      line.append("\tok");
      for (const onramp::fuzzing::RecordLog::Entry& entry : log.codes()) {
        line.append("\t").append(hex(entry.code)).append(" ").append(std::to_string(entry.count));
      }
      for (const onramp::fuzzing::RecordLog::Entry& entry : log.rule_names()) {
        line.append("\tname:").append(hex(entry.code)).append(" ").append(std::to_string(entry.count));
      }
    }
    line.append("\n");
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
