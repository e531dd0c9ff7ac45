// Text I/O: rendering result records through a parsed layout, and reading
// deck statements.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "textio/layout.h"
#include "textio/reader.h"

namespace korva {
namespace {

void BM_RenderProfileRecord(benchmark::State& state) {
  // The layout takes twelve values, one for I3, one for F12.4 and ten for E15.6, which is what v
  // holds: 7, 12.375 and ten numbers from -0.003 to 0.006, so both signs are rendered.
  Layout l = parseLayout("(I3,F12.4,10E15.6)");
  std::vector<Value> v{7, 12.375};
  for (int k = 0; k < 10; ++k) v.emplace_back(0.001f * static_cast<float>(k + 1) - 0.004f);
  for (auto _ : state) benchmark::DoNotOptimize(renderLayout(l, v));
}
BENCHMARK(BM_RenderProfileRecord);

void BM_RenderReusedLayout(benchmark::State& state) {
  Layout l = parseLayout("(10F10.5)");
  std::vector<Value> v;
  // A hundred values against ten fields: the layout has to start again for each further ten.
  for (int k = 0; k < 100; ++k) v.emplace_back(0.37f * static_cast<float>(k));
  for (auto _ : state) benchmark::DoNotOptimize(renderLayout(l, v));
}
BENCHMARK(BM_RenderReusedLayout);

void BM_ReadDeckStatements(benchmark::State& state) {
  std::string deck;
  // One statement fills name, then 0.35, 1.2, 0.5 twice from the repeat 2*, 1.1 and the integer 7;
  // the trailing word has no target.
  for (int k = 0; k < 100; ++k) deck += "'Mn' 0.35 1.2E+00 2*0.5d0, 1.1 7 commentary\n";
  for (auto _ : state) {
    std::istringstream in(deck);
    TextSource src{&in, "b.inp", 0};
    FixedText<6> name;
    float a, b, c, d, e;
    int n;
    std::string err;
    for (int k = 0; k < 100; ++k) readStatement(src, {name, a, b, c, d, e, n}, &err);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_ReadDeckStatements);

}  // namespace
}  // namespace korva
