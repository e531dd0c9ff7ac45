// The transition history: a run recorded in a history of 1000 transitions
// (one transaction, synced to disk), the list of all of them, and the
// accuracy report over 1000 transitions with samples.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "calibrate/samples.h"
#include "history/history_db.h"
#include "history/history_job.h"
#include "run/case_in_memory.h"
#include "temp_folder.h"

namespace korva {
namespace {

HistoryRun benchRun(int i) {
  HistoryRun r;
  r.job = std::to_string(10000 + i);  // "10000".."10999": four characters kept
  r.job[0] = 'b';
  r.job.erase(1, 1);
  r.caster = "CC2";
  r.at = "2026-12-01T08:00Z";
  r.deckName = r.job + ".inp";
  r.deckText = testing::readFile(KORVA_SOURCE_DIR "/examples/slb1.inp");
  r.resultJson = std::string(120000, ' ');  // about the size of slb1.json
  r.korvaVersion = "0.3.0";
  r.modelVersion = "2.3d";
  r.resolution = 2;
  r.dold = -10.5;
  r.dnew = 3.25;
  return r;
}

// A history of n transitions in a folder of its own.
struct BenchHistory {
  explicit BenchHistory(int n) {
    Result<HistoryDb> h = HistoryDb::open(tmp.path / "h.db", "h.db", true);
    for (int i = 0; i < n; ++i) (void)h->add(benchRun(i));
  }
  testing::TempFolder tmp;
};

void BM_HistoryAdd(benchmark::State& state) {
  BenchHistory history(static_cast<int>(state.range(0)));
  Result<HistoryDb> h = HistoryDb::open(history.tmp.path / "h.db", "h.db", false);
  if (!h.ok()) state.SkipWithError("no history");
  int i = 0;
  for (auto _ : state) {
    if (!h->add(benchRun(i++ % 999)).ok()) state.SkipWithError("add failed");
  }
}
BENCHMARK(BM_HistoryAdd)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_HistoryList(benchmark::State& state) {
  BenchHistory history(static_cast<int>(state.range(0)));
  Result<HistoryDb> h = HistoryDb::open(history.tmp.path / "h.db", "h.db", false);
  if (!h.ok()) state.SkipWithError("no history");
  for (auto _ : state) benchmark::DoNotOptimize(h->list()->size());
}
BENCHMARK(BM_HistoryList)->Arg(1000)->Unit(benchmark::kMillisecond);

// A history of n transitions, each the example's real run (its JOB.json,
// from a run in memory) with the example's 36 samples, made through
// HistoryDb directly.
struct SampledHistory {
  explicit SampledHistory(int n) {
    CaseInput in;
    in.jobId = "slb1";
    in.deckText = testing::readFile(KORVA_SOURCE_DIR "/examples/slb1.inp");
    const CaseOutcome run = runCaseInMemory(in);
    const std::string text = testing::readFile(KORVA_SOURCE_DIR "/examples/slb1-samples.csv");
    const Result<std::vector<Sample>> read = readSamples(text, "slb1-samples.csv");
    std::vector<HistorySample> samples;
    for (const Sample& m : *read) {
      samples.push_back(
          {m.line, m.position, m.element, profileKindName(m.where), m.value, {}, {}, {}});
    }
    Result<HistoryDb> h = HistoryDb::open(tmp.path / "h.db", "h.db", true);
    for (int i = 0; i < n; ++i) {
      HistoryRun r = benchRun(i);
      r.at = "2026-12-01T08:00Z";
      r.at[9] = static_cast<char>('1' + i % 9);  // over nine days
      r.resultJson = run.files.at("slb1.json");
      (void)h->add(r);
      (void)h->setSamples(r.job, "slb1-samples.csv", samples);
    }
  }
  testing::TempFolder tmp;
};

void BM_HistoryReport(benchmark::State& state) {
  SampledHistory history(static_cast<int>(state.range(0)));
  HistoryJob job;
  job.base = history.tmp.path;
  job.database = "h.db";
  job.action = "report";
  if (state.range(1) != 0) job.page = "report.html";
  for (auto _ : state) {
    std::ostringstream out;
    if (!runHistoryJob(job, out).ok()) state.SkipWithError("report failed");
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_HistoryReport)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->ArgNames({"transitions", "page"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva
