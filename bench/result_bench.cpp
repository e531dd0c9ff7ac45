// The result of the example run as a value and its two texts for programs,
// and a whole case run in memory (what `korva check` and a sweep do).
#include <benchmark/benchmark.h>

#include <string>

#include "memory_streams.h"
#include "result/result_csv.h"
#include "result/result_json.h"
#include "run/case_in_memory.h"

namespace korva {
namespace {

CaseInput exampleInput() {
  CaseInput in;
  in.jobId = "slb1";
  in.deckText = testing::fileText(KORVA_SOURCE_DIR "/examples/slb1.inp");
  in.folder = KORVA_SOURCE_DIR "/examples";
  return in;
}

void BM_ResultJsonText(benchmark::State& state) {
  const CaseOutcome out = runCaseInMemory(exampleInput());
  if (!out.result) state.SkipWithError("the example run did not complete");
  for (auto _ : state) benchmark::DoNotOptimize(resultJsonText(*out.result));
}
BENCHMARK(BM_ResultJsonText)->Unit(benchmark::kMicrosecond);

void BM_ResultCsvText(benchmark::State& state) {
  const CaseOutcome out = runCaseInMemory(exampleInput());
  if (!out.result) state.SkipWithError("the example run did not complete");
  for (auto _ : state) benchmark::DoNotOptimize(resultCsvText(*out.result));
}
BENCHMARK(BM_ResultCsvText)->Unit(benchmark::kMicrosecond);

void BM_CaseInMemory(benchmark::State& state) {
  const CaseInput in = exampleInput();
  for (auto _ : state) benchmark::DoNotOptimize(runCaseInMemory(in).status);
}
BENCHMARK(BM_CaseInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
