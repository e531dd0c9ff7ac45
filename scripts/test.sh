#!/usr/bin/env bash
# Sets up, builds and runs every test: the formatting of the lines this branch
# changed, the suite with bounds-checked tables, the Release build of the
# program with warnings as errors, the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short bounded fuzz run of each fuzz target
# when clang is available.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="$(nproc)"

# The lines changed against main formatted as .clang-format says (the rest of
# the tree is left as it is); first, as it takes a second.
bash "$root/scripts/check-format.sh"

# Runs one build's suite: the whole log goes to ctest.log in the build folder,
# the terminal sees every failing test in full and the closing summary, not a
# line for each test that starts or passes.
suite() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure 2>&1 | tee "$1/ctest.log" |
    grep -vE '^ *Start +[0-9]+: |Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
}

cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVA_CHECKED=ON -DKORVA_WERROR=ON >/dev/null
cmake --build "$root/build-test" -j "$jobs"
suite "$root/build-test"

# The program as it is released, warnings as errors: the optimiser of a
# Release build warns of things the other builds do not see.
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVA_WERROR=ON -DKORVA_TESTS=OFF >/dev/null
cmake --build "$root/build-release" -j "$jobs" --target korva

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# At -O1 the sanitized suite runs several times faster than unoptimised, and
# the checks (asserts, bounds-checked tables, the sanitizers) stay on.
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
  -DKORVA_CHECKED=ON -DKORVA_SANITIZE=ON -DKORVA_WERROR=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
suite "$root/build-asan"

# A bounded fuzz run of each target (skipped when clang++ is missing): the six
# targets side by side for 60 s, so that the whole command stays within a CI
# run's time.
bash "$root/scripts/fuzz.sh" "${KORVA_FUZZ_SECONDS:-60}"

# One closing line for both suites (a failure has stopped the script before).
count() { grep -o 'tests failed out of [0-9]*' "$1" | grep -o '[0-9]*$' || echo 0; }
echo "tests: $(( $(count "$root/build-test/ctest.log") + $(count "$root/build-asan/ctest.log") )) passed, 0 failed"
