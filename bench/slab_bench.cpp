// The slab stage on the example deck: the evaluation of the frozen
// composition with the intermix report and profile files, and the whole
// stage with its box and strand models.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "kinematics/kinematics.h"
#include "memory_streams.h"
#include "store/case_store.h"
#include "run/curves.h"
#include "run/cut_levels.h"
#include "run/deck.h"
#include "store/run_streams.h"
#include "slab/composition.h"
#include "slab/intermix.h"
#include "slab/slab_stage.h"
#include "slab/solidification.h"
#include "tundish/tundish_model.h"

namespace korva {
namespace {

using testing::MemoryStreams;

// The example deck set up as the run does before the slab stage, with its
// tundish history computed.
std::unique_ptr<CaseStore> exampleBeforeSlabStage() {
  auto store = newCaseStore();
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
  auto store = newCaseStore();
  for (auto _ : state) {
    *store = *initial;
    MemoryStreams m;
    runSlabAndIntermix(*store, m.rs);
    benchmark::DoNotOptimize(store->dnew);
  }
}
BENCHMARK(BM_SlabAndIntermixStage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
