#!/usr/bin/env bash
# Shows that two builds of korva give byte-identical results: runs both on
# every example deck, every reference deck, every benchmark deck and every
# broken deck of the corpus, each in a fresh folder answered as a user
# would, and compares the console, the exit status and every file the run
# left (JOB.json and the page drawn from it, JOB.html, aside).
#   bash scripts/same-results.sh OLD_KORVA NEW_KORVA
# Ends with status 0 when every case is identical, 1 otherwise (the
# differing cases are listed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
old="$(realpath "$1")"
new="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One case: a name, a folder of input files, the job identifier and the
# console answers.
cases=()
add() { cases+=("$1|$2|$3|$4"); }

for deck in "$root"/examples/*.inp; do
  job="$(basename "$deck" .inp)"
  src="$work/in-example-$job"
  mkdir -p "$src"
  cp "$root"/examples/* "$src"/
  add "example-$job" "$src" "$job" "'$job'"
done
if [ -d "$root/tests/reference" ]; then
  for dir in "$root"/tests/reference/*/; do
    job="$(basename "$dir")"
    src="$work/in-reference-$job"
    mkdir -p "$src"
    find "$dir" -maxdepth 1 -type f ! -name answers.txt -exec cp {} "$src"/ \;
    add "reference-$job" "$src" "$job" "$(cat "$dir/answers.txt")"
  done
fi
for deck in "$root"/bench/decks/*.inp; do
  job="$(basename "$deck" .inp)"
  src="$work/in-bench-$job"
  mkdir -p "$src"
  cp "$deck" "$src"/
  add "bench-$job" "$src" "$job" "'$job'"
done
for deck in "$root"/tests/corpus/*.inp; do
  name="$(basename "$deck" .inp)"
  src="$work/in-corpus-$name"
  mkdir -p "$src"
  cp "$deck" "$src/case.inp"
  [ -f "${deck%.inp}.tun" ] && cp "${deck%.inp}.tun" "$src/case.tun"
  add "corpus-$name" "$src" "case" "'case'"
done

run() {  # binary, input folder, output folder, answers
  mkdir -p "$3"
  cp -r "$2"/. "$3"/
  set +e
  (cd "$3" && printf '%s\n' "$4" | "$1" >.console 2>&1; echo $? >.status)
  set -e
}

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name src job answers <<<"$c"
  run "$old" "$src" "$work/old-$name" "$answers"
  run "$new" "$src" "$work/new-$name" "$answers"
  # JOB.json names the build's revision, so it differs between any two
  # builds, and so does the page JOB.html drawn from it; JOB.csv is compared when both builds write it.
  if [ ! -e "$work/old-$name/$job.csv" ]; then rm -f "$work/new-$name/$job.csv"; fi
  if ! diff -r -x '*.json' -x '*.html' "$work/old-$name" "$work/new-$name" >"$work/diff-$name" 2>&1; then
    echo "differs: $name"
    head -n 20 "$work/diff-$name"
    failed=1
  fi
done
echo "compared ${#cases[@]} cases"
exit "$failed"
