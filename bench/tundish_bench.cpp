// The tundish stage on the example deck, read through the real deck reader
// and curve set-up: the whole compartment model with the outlet delay, the
// checks and the .tun records, as one run computes them.
#include <benchmark/benchmark.h>

#include <memory>

#include "kinematics/kinematics.h"
#include "memory_streams.h"
#include "store/case_store.h"
#include "run/curves.h"
#include "run/deck.h"
#include "store/run_streams.h"
#include "tundish/tundish_model.h"
#include "tundish/compartments.h"

namespace korva {
namespace {

using testing::MemoryStreams;

// The example deck, set up as the run does before the tundish stage.
std::unique_ptr<CaseStore> exampleCase() {
  auto store = newCaseStore();
  MemoryStreams m({.deck = testing::fileText(KORVA_SOURCE_DIR "/examples/slb1.inp"),
                   .deckName = "slb1.inp"});
  m.rs.folder = KORVA_SOURCE_DIR "/examples";
  store->jobId.set("slb1");
  readCaseDeck(*store, m.rs);
  setUpSpeedCurve(*store, m.rs);
  buildCastLengthTable(*store);
  setUpTundishCurve(*store);
  return store;
}

void BM_TundishStage(benchmark::State& state) {
  auto store = exampleCase();
  for (auto _ : state) {
    MemoryStreams m;
    runTundishModel(*store, m.rs, store->nstrand, store->sectionDim1, store->sectionDim2,
                    store->lastContentTonnes);
    benchmark::DoNotOptimize(store->ctund0(100, 2));
  }
}
BENCHMARK(BM_TundishStage)->Unit(benchmark::kMillisecond);

// One outlet-delay lookup at the end time: the longest backward integration.
void BM_PlugEntryTime(benchmark::State& state) {
  auto store = exampleCase();
  MemoryStreams m;
  runTundishModel(*store, m.rs, store->nstrand, store->sectionDim1, store->sectionDim2,
                  store->lastContentTonnes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(plugEntryTime(*store, store->tendbm, store->posP2));
  }
}
BENCHMARK(BM_PlugEntryTime)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korva
