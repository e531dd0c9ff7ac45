// Benchmarks of the model stages on the example deck. Each stage's file
// registers its own cases; this one provides the entry.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
