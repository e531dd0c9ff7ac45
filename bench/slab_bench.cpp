// The slab stage on the example deck: the evaluation of the frozen
// composition with the intermix report and profile files, and the whole
// stage with its box and strand models.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kinematics/kinematics.h"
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

// Memory streams for every file the slab stage writes.
struct SlabStreams {
  std::ostringstream console, dst, out, cob, rcb, av1, av2, cct, csf;
  RunStreams rs;
  SlabStreams() {
    rs.console = &console;
    rs.dst = &dst;
    rs.out = &out;
    rs.cob = &cob;
    rs.rcb = &rcb;
    rs.av1 = &av1;
    rs.av2 = &av2;
    rs.cct = &cct;
    rs.csf = &csf;
  }
};

// The example deck set up as the run does before the slab stage, with its
// tundish history computed.
std::unique_ptr<CaseStore> exampleBeforeSlabStage() {
  auto store = std::make_unique<CaseStore>();
  std::ifstream deck(KORVA_SOURCE_DIR "/examples/slb1.inp");
  SlabStreams m;
  m.rs.deck = {&deck, "slb1.inp", 0};
  m.rs.folder = KORVA_SOURCE_DIR "/examples";
  std::ostringstream tun;
  m.rs.tun = &tun;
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
    SlabStreams m;
    runSlabAndIntermix(*store, m.rs);
  }
  for (auto _ : state) {
    SlabStreams m;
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
    SlabStreams m;
    runSlabAndIntermix(*store, m.rs);
    benchmark::DoNotOptimize(store->dnew);
  }
}
BENCHMARK(BM_SlabAndIntermixStage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
