#!/usr/bin/env bash
# Instruction counts of complete runs: builds korva in Release (the default
# compiler) and runs each example deck and each benchmark deck of
# bench/decks under callgrind, whole process, as a user would run it (the
# dialogue answered with the job identifier, every result file written into
# a fresh folder). Prints one line per case with the instructions executed.
#   bash bench/instructions.sh              counts of the build in build-release
#   bash bench/instructions.sh --stages     also the inclusive count of each stage
#   bash bench/instructions.sh --binary K   counts of the korva binary K (no build)
# Last, the cut plan of the example (pieces 4 to 12 m at a step of 0.01 m):
# its count beyond the same run in memory (korva check), held under 50 M.
# Instruction counts are repeatable on a busy machine, unlike times: judge a
# change of speed by them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
stages=0
binary=""
while [ $# -gt 0 ]; do
  case "$1" in
    --stages) stages=1 ;;
    --binary) binary="$(realpath "$2")"; shift ;;
    *) echo "usage: bash bench/instructions.sh [--stages] [--binary KORVA]" >&2; exit 2 ;;
  esac
  shift
done
command -v valgrind >/dev/null || { echo "valgrind is missing (apt-get install valgrind)" >&2; exit 1; }

if [ -z "$binary" ]; then
  build="$root/build-release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_TESTS=OFF >/dev/null
  cmake --build "$build" --target korva -j 4 >/dev/null
  binary="$build/korva"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The stages of a run, each counted inclusively: the functions the run
# sequence calls for it.
stage_names=("deck reading" "tundish stage" "box model" "strand model"
             "slab evaluation" "intermix report")
stage_fns=("korva::readCaseDeck(" "korva::runTundishStage(" "korva::runBoxModel("
           "korva::runStrand1d(" "korva::evaluateSlabComposition(" "korva::intermixReport(")

count() {  # name, folder of inputs, job identifier
  local name="$1" src="$2" job="$3" dir="$work/$1"
  mkdir -p "$dir"
  cp -r "$src"/. "$dir"/
  (cd "$dir" && printf "'%s'\n" "$job" |
    valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.out" "$binary" \
      >"$dir/console.txt" 2>"$dir/valgrind.txt") || true
  local total
  total="$(sed -n 's/^summary: *//p' "$dir/callgrind.out")"
  printf '%-14s %14s instructions (%5.1f M)\n' "$name" "$total" "$(echo "$total / 1000000" | bc -l)"
  if [ "$stages" = 1 ]; then
    local annotated="$dir/annotated.txt"
    callgrind_annotate --inclusive=yes --threshold=100 "$dir/callgrind.out" >"$annotated" 2>/dev/null
    local rest="$total"
    for k in "${!stage_fns[@]}"; do
      local n
      n="$(grep -F "${stage_fns[$k]}" "$annotated" | head -n 1 | awk '{gsub(",", "", $1); print $1}')"
      n="${n:-0}"
      rest=$((rest - n))
      printf '    %-26s %12s\n' "${stage_names[$k]}" "$n"
    done
    printf '    %-26s %12s\n' "rest (process, echo, files)" "$rest"
  fi
}

ex="$work/in-examples"
mkdir -p "$ex"
cp "$root"/examples/* "$ex"/
for deck in "$root"/examples/*.inp; do
  count "$(basename "$deck" .inp)" "$ex" "$(basename "$deck" .inp)"
done
for deck in "$root"/bench/decks/*.inp; do
  job="$(basename "$deck" .inp)"
  src="$work/in-bench-$job"
  mkdir -p "$src"
  cp "$deck" "$src"/
  count "$job" "$src" "$job"
done

# The cut plan beyond its run in memory: korva plan less korva check.
commandCount() {  # folder, arguments...
  local dir="$1"
  shift
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$dir/plan.out" "$binary" "$@" \
    >/dev/null 2>"$dir/valgrind.txt") || true
  sed -n 's/^summary: *//p' "$dir/plan.out"
}
pl="$work/plan"
mkdir -p "$pl"
cp "$root"/examples/* "$pl"/
checked="$(commandCount "$pl" check slb1)"
planned="$(commandCount "$pl" plan slb1 --length 4:12:0.01 --force)"
beyond=$((planned - checked))
printf '%-14s %14s instructions (%5.1f M) beyond korva check, at most 50 M\n' "plan slb1" \
  "$beyond" "$(echo "$beyond / 1000000" | bc -l)"
[ "$beyond" -le 50000000 ] || { echo "the cut plan takes more than 50 M instructions" >&2; exit 1; }
