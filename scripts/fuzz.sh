#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer, checked tables) and runs them side by side, each
# for a bounded time, seeded with the example decks and the seeds under
# fuzz/seeds/.
#   bash scripts/fuzz.sh [seconds-per-target]      (default 60)
# A finding stops the script with a non-zero status; the crashing input is
# left in build-fuzz/ as crash-*.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, fuzz run skipped"
  exit 0
fi
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_FUZZ=ON -DKORVA_TESTS=OFF \
  -DKORVA_WERROR=OFF -DKORVA_CHECKED=ON >/dev/null
cmake --build "$build" --target deck_fuzz tun_fuzz report_fuzz curve_fuzz shard_fuzz samples_fuzz
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets run side by side, each on one core, so the whole run takes one
# target's time; each writes its own log, shown in the list's order after all
# have ended.
targets=(deck tun report curve shard samples)
pids=()
for target in "${targets[@]}"; do
  work="$build/corpus-$target"
  mkdir -p "$work"
  # Seed folders that exist (git keeps no empty folder).
  seeds=()
  [ -d "$root/fuzz/seeds/$target" ] && seeds+=("$root/fuzz/seeds/$target")
  case "$target" in deck | curve | samples) seeds+=("$root/examples") ;; esac
  echo "fuzz: $target for ${seconds}s"
  (cd "$build" && exec "./${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 "$work" ${seeds[@]+"${seeds[@]}"} >"$build/fuzz-$target.log" 2>&1) &
  pids+=($!)
done
found=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  set +e
  wait "${pids[$i]}"
  status=$?
  set -e
  echo "fuzz: $target"
  tail -n 12 "$build/fuzz-$target.log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target found a fault (status $status); see $build/fuzz-$target.log"
    found=1
  fi
done
[ "$found" -eq 0 ] || exit 1
echo "fuzz: no findings"
