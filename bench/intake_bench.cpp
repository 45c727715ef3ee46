// Throughput of the JSON intake on made-up ruff outputs of 1, 10 and 100 MB
// held in memory, fed in pipe-sized chunks (64 KiB, 128 KiB) or whole, next
// to Boost.JSON's own basic_parser with a handler that does nothing, on the
// same buffers and cuts: the difference is what the intake's handler, its
// position counting and its checks cost.
//
// The outputs come from bench/gen_ruff_output.py; missing ones are written
// into $ONRAMP_BENCH_DATA (default /tmp/ruff-onramp-bench) on first use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/basic_parser_impl.hpp>

#include "ruff_reader/json_intake.hpp"
#include "ruff_reader/ruff_findings.hpp"

namespace {

namespace json = boost::json;

constexpr std::int64_t kKiB = std::int64_t{1} << 10;

std::filesystem::path data_dir() {
  const char* dir = std::getenv("ONRAMP_BENCH_DATA");
  return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::path("/tmp/ruff-onramp-bench");
}

// The made-up ruff output of about `mib` MiB, generated on first use and then
// kept in memory for every benchmark that reads it.
const std::string& ruff_output(std::int64_t mib) {
  static std::map<std::int64_t, std::string> outputs;
  const auto found = outputs.find(mib);
  if (found != outputs.end()) {
    return found->second;
  }
  const std::filesystem::path dir = data_dir();
  const std::filesystem::path file = dir / ("ruff-" + std::to_string(mib) + "M.json");
  if (!std::filesystem::exists(file)) {
    std::filesystem::create_directories(dir);
    const std::string command = "python3 '" ONRAMP_BENCH_GENERATOR "' --size " + std::to_string(mib) + "M -o '" +
                                (dir / "partial.json").string() + "' && mv '" + (dir / "partial.json").string() +
                                "' '" + file.string() + "'";
    std::cerr << "generating " << file << '\n';
    if (std::system(command.c_str()) != 0) {
      std::cerr << "could not generate " << file << '\n';
      std::exit(1);
    }
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return outputs.emplace(mib, std::move(text).str()).first->second;
}

// Calls `feed` on consecutive pieces of `output` of `chunk` bytes (0: whole).
template <typename Feed>
void in_chunks(std::string_view output, std::size_t chunk, Feed&& feed) {
  if (chunk == 0) {
    feed(output);
    return;
  }
  for (std::size_t at = 0; at < output.size(); at += chunk) {
    feed(output.substr(at, chunk));
  }
}

void intake(benchmark::State& state) {
  const std::string& output = ruff_output(state.range(0));
  const auto chunk = static_cast<std::size_t>(state.range(1));
  std::size_t families = 0;
  for (auto _ : state) {
    onramp::CodeTally tally;
    onramp::RuffJsonIntake intake(tally);
    in_chunks(output, chunk, [&](std::string_view piece) { intake.feed(piece); });
    if (const auto error = intake.finish()) {
      state.SkipWithError(error->describe().c_str());
      return;
    }
    const auto findings = tally.finish();
    families = findings ? findings->failing_linters.size() : 0;
    benchmark::DoNotOptimize(families);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(output.size()));
  state.counters["families"] = static_cast<double>(families);
}

// Accepts everything and keeps nothing: the parser's own cost.
class NullHandler {
 public:
  // NOLINTBEGIN(readability-identifier-naming): names the parser requires
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();
  // NOLINTEND(readability-identifier-naming)

  bool on_document_begin(json::error_code& /*ec*/) { return true; }
  bool on_document_end(json::error_code& /*ec*/) { return true; }
  bool on_array_begin(json::error_code& /*ec*/) { return true; }
  bool on_array_end(std::size_t /*size*/, json::error_code& /*ec*/) { return true; }
  bool on_object_begin(json::error_code& /*ec*/) { return true; }
  bool on_object_end(std::size_t /*size*/, json::error_code& /*ec*/) { return true; }
  bool on_string_part(json::string_view /*part*/, std::size_t /*total*/, json::error_code& /*ec*/) { return true; }
  bool on_string(json::string_view /*part*/, std::size_t /*total*/, json::error_code& /*ec*/) { return true; }
  bool on_key_part(json::string_view /*part*/, std::size_t /*total*/, json::error_code& /*ec*/) { return true; }
  bool on_key(json::string_view /*part*/, std::size_t /*total*/, json::error_code& /*ec*/) { return true; }
  bool on_number_part(json::string_view /*part*/, json::error_code& /*ec*/) { return true; }
  bool on_int64(std::int64_t /*value*/, json::string_view /*text*/, json::error_code& /*ec*/) { return true; }
  bool on_uint64(std::uint64_t /*value*/, json::string_view /*text*/, json::error_code& /*ec*/) { return true; }
  bool on_double(double /*value*/, json::string_view /*text*/, json::error_code& /*ec*/) { return true; }
  bool on_bool(bool /*value*/, json::error_code& /*ec*/) { return true; }
  bool on_null(json::error_code& /*ec*/) { return true; }
  bool on_comment_part(json::string_view /*part*/, json::error_code& /*ec*/) { return true; }
  bool on_comment(json::string_view /*part*/, json::error_code& /*ec*/) { return true; }
};

// The same parser options as the intake's, so that both do the same work.
json::parse_options intake_like_options() {
  json::parse_options options;
  options.max_depth = 1000;
  options.allow_invalid_utf8 = true;
  return options;
}

void boost_null_handler(benchmark::State& state) {
  const std::string& output = ruff_output(state.range(0));
  const auto chunk = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    json::basic_parser<NullHandler> parser(intake_like_options());
    json::error_code ec;
    in_chunks(output, chunk, [&](std::string_view piece) { parser.write_some(true, piece.data(), piece.size(), ec); });
    parser.write_some(false, nullptr, 0, ec);
    if (ec) {
      state.SkipWithError(ec.message().c_str());
      return;
    }
    benchmark::DoNotOptimize(parser.done());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(output.size()));
}

// Sizes in MiB by chunk sizes in bytes; chunk 0 feeds the whole buffer at once.
void sizes_and_chunks(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"MiB", "chunk"});
  for (const std::int64_t mib : {1, 10, 100}) {
    for (const std::int64_t chunk : {64 * kKiB, 128 * kKiB, 1024 * kKiB, std::int64_t{0}}) {
      bench->Args({mib, chunk});
    }
  }
  bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(intake)->Name("BM_Intake")->Apply(sizes_and_chunks);
BENCHMARK(boost_null_handler)->Name("BM_BoostNullHandler")->Apply(sizes_and_chunks);

// Counting alone: the distinct-code table's cost per diagnostic, on the mix
// of codes the 10 MiB output holds.
void code_tally_add(benchmark::State& state) {
  // Every record of the 10 MiB output as the intake hands it over.
  class Records final : public onramp::RecordSink {
   public:
    void add(const onramp::RuffSparseJson& record) override { all.push_back(record); }
    void add_rule_name(std::string_view /*name*/) override {}
    std::vector<onramp::RuffSparseJson> all;
  };
  Records records;
  if (onramp::read_ruff_json(ruff_output(10), records)) {
    state.SkipWithError("the 10 MiB output does not read");
    return;
  }
  // A fixed shuffle, so that equal codes do not come in runs.
  std::shuffle(records.all.begin(), records.all.end(), std::mt19937(1));
  for (auto _ : state) {
    onramp::CodeTally tally;
    for (const auto& record : records.all) {
      tally.add(record);
    }
    benchmark::DoNotOptimize(tally.finish().has_value());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.all.size()));
}
BENCHMARK(code_tally_add)->Name("BM_CodeTallyAdd");

}  // namespace

BENCHMARK_MAIN();
