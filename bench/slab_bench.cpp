// The slab stage on the example deck: the evaluation of the frozen
// composition with the intermix report and profile files, the whole stage
// with its box and strand models, and a complete run of the program.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>

#include <unistd.h>

#include "kinematics/kinematics.h"
#include "memory_streams.h"
#include "store/case_store.h"
#include "run/curves.h"
#include "run/cut_levels.h"
#include "run/deck.h"
#include "run/run_sequence.h"
#include "store/run_streams.h"
#include "slab/composition.h"
#include "slab/intermix.h"
#include "slab/slab_stage.h"
#include "slab/solidification.h"
#include "tundish/tundish_model.h"

namespace korva {
namespace {

namespace fs = std::filesystem;

// Swallows everything written to it.
struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

using testing::MemoryStreams;

// The example deck set up as the run does before the slab stage, with its
// tundish history computed.
std::unique_ptr<CaseStore> exampleBeforeSlabStage() {
  auto store = std::make_unique<CaseStore>();
  MemoryStreams m({.deck = testing::fileText(KORVA_SOURCE_DIR "/examples/slb1.inp"),
                   .deckName = "slb1.inp"});
  m.rs.folder = KORVA_SOURCE_DIR "/examples";
  store->jobId.set("slb1");
  readCaseDeck(*store, m.rs);
  setUpSpeedCurve(*store, m.rs);
  buildCastLengthTable(*store);
  setUpTundishCurve(*store);
  store->tundishFlag = 1;
  runTundishModel(*store, m.rs, store->nstrand, store->sectionDim1, store->sectionDim2,
                  store->lastContentTonnes);
  store->ntds = store->ntendtds;
  computeCutLevels(*store);
  return store;
}

// The evaluation along the product from the strand tables, then the
// criteria, the report and the profile files.
void BM_SlabEvaluationAndReport(benchmark::State& state) {
  auto store = exampleBeforeSlabStage();
  {
    MemoryStreams m;
    runSlabAndIntermix(*store, m.rs);
  }
  for (auto _ : state) {
    MemoryStreams m;
    evaluateSlabComposition(*store, m.rs, store->xbend);
    intermixReport(*store, m.rs);
    benchmark::DoNotOptimize(store->dnew);
  }
}
BENCHMARK(BM_SlabEvaluationAndReport)->Unit(benchmark::kMicrosecond);

// The whole stage: curve echo, box model, strand model, evaluation, report.
void BM_SlabAndIntermixStage(benchmark::State& state) {
  auto initial = exampleBeforeSlabStage();
  auto store = std::make_unique<CaseStore>();
  for (auto _ : state) {
    *store = *initial;
    MemoryStreams m;
    runSlabAndIntermix(*store, m.rs);
    benchmark::DoNotOptimize(store->dnew);
  }
}
BENCHMARK(BM_SlabAndIntermixStage)->Unit(benchmark::kMillisecond);

// A complete run of the example job through the program entry: every stage,
// every file written to a temporary folder, the console to nowhere. The
// answers accept the overwrite questions of the repeated runs.
void BM_WholeRun(benchmark::State& state) {
  const fs::path folder =
      fs::temp_directory_path() / ("korva_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(KORVA_SOURCE_DIR "/examples/slb1.inp", folder / "slb1.inp",
                fs::copy_options::overwrite_existing);
  NullBuffer nothing;
  std::ostream console(&nothing);
  auto runOnce = [&] {
    std::istringstream answers("'slb1'\ny\ny\n");
    return runProgram(answers, console, folder);
  };
  if (runOnce() != 0) state.SkipWithError("the example run did not complete");
  for (auto _ : state) benchmark::DoNotOptimize(runOnce());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
