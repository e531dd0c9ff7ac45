// Complete runs through the program entry: every stage, every file written
// to a temporary folder, the console to nowhere. The example deck, and the
// benchmark deck with a large inlet plug whose tundish stage is most of the
// work (bench/decks/plug.inp).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "run/run_sequence.h"
#include "temp_folder.h"

namespace korva {
namespace {

namespace fs = std::filesystem;

// Swallows everything written to it.
struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Runs job `job` from `deck` repeatedly; the answers accept the overwrite
// questions of the repeated runs.
void wholeRun(benchmark::State& state, const fs::path& deck, const std::string& job) {
  const testing::TempFolder temp;
  const fs::path& folder = temp.path;
  fs::copy_file(deck, folder / (job + ".inp"));
  NullBuffer nothing;
  std::ostream console(&nothing);
  auto runOnce = [&] {
    std::istringstream answers("'" + job + "'\ny\ny\n");
    return runProgram(answers, console, folder);
  };
  if (runOnce() != 0) state.SkipWithError("the run did not complete");
  for (auto _ : state) benchmark::DoNotOptimize(runOnce());
}

void BM_WholeRun(benchmark::State& state) {
  wholeRun(state, KORVA_SOURCE_DIR "/examples/slb1.inp", "slb1");
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

void BM_WholeRunLargePlug(benchmark::State& state) {
  wholeRun(state, KORVA_SOURCE_DIR "/bench/decks/plug.inp", "plug");
}
BENCHMARK(BM_WholeRunLargePlug)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
