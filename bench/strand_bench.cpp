// The strand stages on a store like the example deck: a two-strand slab
// caster 0.23 m x 1.32 m slowed from 1.1 to 1.0 m/min around the ladle
// change, a metallurgical length of about 27 m, the domain 25 m with 5 m
// cast before ladle open, and a synthetic tundish outlet history.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "kinematics/kinematics.h"
#include "memory_streams.h"
#include "store/case_store.h"
#include "store/run_streams.h"
#include "strand/box_model.h"
#include "strand/strand_model.h"

namespace korva {
namespace {

using testing::MemoryStreams;

std::unique_ptr<CaseStore> exampleStore() {
  auto store = newCaseStore();
  CaseStore& s = *store;
  const float rows[][2] = {{-1800, 1.10f}, {-360, 1.10f}, {-120, 1.00f}, {0, 1.00f},
                           {600, 1.00f},   {960, 1.10f},  {3600, 1.10f}};
  for (int i = 1; i <= 7; ++i) {
    s.speed(i, 1) = rows[i - 1][0];
    s.speed(i, 2) = rows[i - 1][1] / 60.0f;
  }
  s.speed.count = 7;
  s.ladleOpenPoint = 4;
  buildCastLengthTable(s);
  s.vcmax = s.vLast = 1.10f / 60.0f;
  s.vcmin = 1.00f / 60.0f;
  s.speedVaries = 0;
  s.sectionDim1 = 0.23f;
  s.sectionDim2 = 1.32f;
  s.boxLen1 = 1.5f;
  s.boxLen2 = 2.0f;
  s.tSolidFull = (0.115f / 0.003f) * (0.115f / 0.003f);
  s.metLength = s.tSolidFull * s.vcmax;
  s.boxRegionEnd = s.boxLen1 + s.boxLen2;
  s.strl = s.metLength - s.boxRegionEnd;
  s.domainLength = 25.0f;
  s.domainLeadLength = 5.0f;
  s.baseDispersion = 0.001f;
  s.rho = 7000.0f;
  s.ibox = 0;
  // Outlet history of a well-mixed tundish over 3000 s, 100 rows.
  s.tundishFlag = 1;
  s.tendbm = 3000.0f;
  s.ntds = 100;
  for (int i = 1; i <= 100; ++i) {
    const float t = 30.0f * static_cast<float>(i - 1);
    s.tundv(i, 1) = t;
    s.tundv(i, 2) = 1.0f - std::exp(-t / 400.0f);
  }
  return store;
}

void BM_BoxModel(benchmark::State& state) {
  auto store = exampleStore();
  MemoryStreams m;
  for (auto _ : state) {
    m.clear();
    benchmark::DoNotOptimize(runBoxModel(*store, m.rs, 0.0f));
  }
}
BENCHMARK(BM_BoxModel)->Unit(benchmark::kMillisecond);

void BM_Strand1d(benchmark::State& state) {
  auto store = exampleStore();
  MemoryStreams m;
  runBoxModel(*store, m.rs, 0.0f);
  for (auto _ : state) {
    m.clear();
    runStrand1d(*store, m.rs, 0.0f, 0.0f, 0.0f);
    benchmark::DoNotOptimize(store->strandConc(302, store->strandTimeCount));
  }
  state.counters["profiles"] = static_cast<double>(store->strandTimeCount);
}
BENCHMARK(BM_Strand1d)->Unit(benchmark::kMillisecond);

// No tundish history: T_end without tendbm and steps of 5 s.
void BM_Strand1dNoTundish(benchmark::State& state) {
  auto store = exampleStore();
  store->tundishFlag = 0;
  MemoryStreams m;
  runBoxModel(*store, m.rs, 0.0f);
  for (auto _ : state) {
    m.clear();
    runStrand1d(*store, m.rs, 0.0f, 0.0f, 0.0f);
    benchmark::DoNotOptimize(store->strandConc(302, store->strandTimeCount));
  }
}
BENCHMARK(BM_Strand1dNoTundish)->Unit(benchmark::kMillisecond);

void BM_Strand1dGrowingBox(benchmark::State& state) {
  auto store = exampleStore();
  store->ibox = 1;
  MemoryStreams m;
  runBoxModel(*store, m.rs, 0.5f);
  for (auto _ : state) {
    m.clear();
    runStrand1d(*store, m.rs, 0.0f, 0.0f, 0.5f);
    benchmark::DoNotOptimize(store->strandConc(302, store->strandTimeCount));
  }
}
BENCHMARK(BM_Strand1dGrowingBox)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
