#pragma once

// The long cases (large sweeps, loops of many tries) run only when the build
// is configured with -DKORVA_HEAVY_TESTS=ON, so that the test command keeps
// its time. A test that is one of them starts with
//   if (!kHeavyTests) GTEST_SKIP() << "a heavy case: -DKORVA_HEAVY_TESTS=ON";
#ifndef KORVA_HEAVY_TESTS
#define KORVA_HEAVY_TESTS 0
#endif

inline constexpr bool kHeavyTests = KORVA_HEAVY_TESTS != 0;
