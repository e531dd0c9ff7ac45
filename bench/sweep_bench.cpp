// Variants per second of a 1000-variant sweep of the example deck (the
// tundish content at ladle open by the casting speed, 40 x 25), on one worker
// and on one worker per core (and 2, 4, 8 between, to show how it scales).
// Each iteration is the whole sweep. cpu_ms_per_variant is the processor time
// of every thread of the process over the variants run: it stays flat as
// workers are added unless they slow each other down, so a wall-time figure
// below linear with a flat cpu_ms_per_variant means that the cores were busy
// with other work.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sweep/grid.h"
#include "sweep/sweep_runner.h"

namespace korva {
namespace {

SweepCase exampleSweep() {
  std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/examples/slb1.inp", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  SweepCase c;
  c.input.jobId = "slb1";
  c.input.deckText = text.str();
  c.input.keepOutput = false;
  c.grid.ranges = {{"openContent", 40, 60, 40}, {"speedScale", 0.9, 1.1, 25}};
  return c;
}

void BM_Sweep1000(benchmark::State& state) {
  const SweepCase c = exampleSweep();
  const std::vector<std::int64_t> variants = shardVariants(c.grid, Shard{});
  const int workers = static_cast<int>(state.range(0));
  std::int64_t ok = 0;
  auto cpuSeconds = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  };
  const double cpuStart = cpuSeconds();
  for (auto _ : state) {
    const std::vector<SweepRow> rows = *runVariants(c, variants, workers);
    ok = 0;
    for (const SweepRow& r : rows) ok += r.ok ? 1 : 0;
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["variants_per_s"] = benchmark::Counter(
      static_cast<double>(variants.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["workers"] = workers;
  state.counters["cpu_ms_per_variant"] =
      1e3 * (cpuSeconds() - cpuStart) /
      (static_cast<double>(variants.size()) * static_cast<double>(state.iterations()));
  state.counters["ok"] = static_cast<double>(ok);
}
BENCHMARK(BM_Sweep1000)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace korva
