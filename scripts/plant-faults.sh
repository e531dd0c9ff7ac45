#!/usr/bin/env bash
# Plants the faults of scripts/faults.txt one at a time and shows which test
# catches each. Run by hand when a room has grown or before an issue is
# closed; never part of the test command.
#
# Each lane is a clone of this repository's committed HEAD with a build
# folder of its own (RelWithDebInfo, checked tables, warnings as errors, as
# the test command builds), kept under the scratch folder so that a second
# run builds only what changed since. A lane takes the next row of the list,
# checks that the row's text occurs exactly once in its file, replaces it,
# rebuilds, runs the whole suite (every test of the labels unit, e2e and
# browser), puts the file back and prints one line:
#   ID  caught by TEST[, TEST ...]        a test failed
#   ID  SURVIVED                          every test passed
#   ID  equivalent (REASON)               every test passed, the row says why
#                                         no output can change
#   ID  BROKEN: WHY                       the text is gone or occurs twice,
#                                         or the fault does not compile
# then a summary. A broken row is a row to mend, never a skip.
#
# Usage: plant-faults.sh [-j N] [--only ROOM|ID ...] [--scratch DIR] [--list]
#                        [--check]
#   -j N          lanes side by side (default 5); each builds with nproc / N
#                 jobs and runs twice as many tests at once
#   --only X      only the rows whose room or id is X (may be repeated)
#   --scratch DIR where the lanes live (default ${TMPDIR:-/tmp}/korva-faults)
#   --list        print the rows (id, room, file, expected test) and stop
#   --check       check every row's text against the work tree and stop
#                 (the lanes plant in the committed HEAD; the list itself is
#                 read from the work tree)
# Ends with status 0 when every row not marked equivalent was caught, 1 when
# one survived or a row is broken, 2 on a usage error or a suite that fails
# before any fault is planted.
#
# Time, measured on the development machine (15 cores) while four other
# developers built and tested on it (load 30 to 50): the whole list of 162
# rows with -j 5 took 16 minutes, 4 of them to bring the lanes up to date.
# A row whose own test catches it costs 5 to 20 s (the rebuild of one file,
# the links, that test); a row the whole suite must judge (an equivalent
# one, or one caught elsewhere) about a minute. A first run builds each lane
# from nothing (some 12 minutes more).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
list="$root/scripts/faults.txt"
lanes=5
scratch="${TMPDIR:-/tmp}/korva-faults"
only=()
mode=run

usage() { sed -n '/^# Usage:/,/^# before any fault/p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [[ $# -gt 0 ]]; do
  case "$1" in
    -j) [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || usage; lanes="$2"; shift 2 ;;
    -j[1-9]*) lanes="${1#-j}"; [[ "$lanes" =~ ^[1-9][0-9]*$ ]] || usage; shift ;;
    --only) [[ $# -ge 2 ]] || usage; only+=("$2"); shift 2 ;;
    --scratch) [[ $# -ge 2 ]] || usage; scratch="$2"; shift 2 ;;
    --list) mode=list; shift ;;
    --check) mode=check; shift ;;
    -h | --help) usage ;;
    *) echo "plant-faults.sh: unknown argument '$1'" >&2; usage ;;
  esac
done

# The list: blocks of "key: value" lines, one block to a fault, led by its id
# in brackets; '#' lines are comments. The keys: room, file, find (the exact
# text, the rest of the line after "find: "; <NL> stands for a line break),
# replace, catch (the test meant
# to catch it), equivalent (why no output can change; only on rows that
# survive by nature).
ids=() rooms=() files=() finds=() replaces=() catches=() equivs=()
parse_list() {
  local line key value n=0 lineno=0
  while IFS= read -r line || [[ -n "$line" ]]; do
    lineno=$((lineno + 1))
    [[ -z "$line" || "$line" == \#* ]] && continue
    if [[ "$line" =~ ^\[([A-Za-z0-9._-]+)\]$ ]]; then
      ids+=("${BASH_REMATCH[1]}"); rooms+=(""); files+=(""); finds+=("")
      replaces+=(""); catches+=(""); equivs+=("")
      n=${#ids[@]}
      continue
    fi
    if [[ $n -eq 0 || ! "$line" =~ ^([a-z]+):\ (.*)$ ]]; then
      echo "faults.txt line $lineno: not '[id]' or 'key: value': $line" >&2
      exit 2
    fi
    key="${BASH_REMATCH[1]}" value="${BASH_REMATCH[2]}"
    case "$key" in
      room) rooms[n - 1]="$value" ;;
      file) files[n - 1]="$value" ;;
      find) finds[n - 1]="$value" ;;
      replace) replaces[n - 1]="$value" ;;
      catch) catches[n - 1]="$value" ;;
      equivalent) equivs[n - 1]="$value" ;;
      *) echo "faults.txt line $lineno: unknown key '$key'" >&2; exit 2 ;;
    esac
  done <"$list"
  local i seen=" "
  for i in "${!ids[@]}"; do
    if [[ -z "${rooms[i]}" || -z "${files[i]}" || -z "${finds[i]}" || -z "${catches[i]}" ]]; then
      echo "faults.txt: row ${ids[i]} lacks room, file, find or catch" >&2
      exit 2
    fi
    if [[ "$seen" == *" ${ids[i]} "* ]]; then
      echo "faults.txt: row id ${ids[i]} given twice" >&2
      exit 2
    fi
    seen+="${ids[i]} "
  done
}
parse_list

selected=()
for i in "${!ids[@]}"; do
  if [[ ${#only[@]} -eq 0 ]]; then selected+=("$i"); continue; fi
  for o in "${only[@]}"; do
    if [[ "$o" == "${ids[i]}" || "$o" == "${rooms[i]}" ]]; then selected+=("$i"); break; fi
  done
done
if [[ ${#selected[@]} -eq 0 ]]; then
  echo "plant-faults.sh: no row of the list matches ${only[*]}" >&2
  exit 2
fi

if [[ "$mode" == list ]]; then
  for i in "${selected[@]}"; do
    printf '%-28s %-10s %-36s %s%s\n' "${ids[i]}" "${rooms[i]}" "${files[i]}" "${catches[i]}" \
      "${equivs[i]:+  [equivalent: ${equivs[i]}]}"
  done
  echo "${#selected[@]} rows"
  exit 0
fi

# How often row i's text occurs in its file under tree $1.
occurrences() {
  FIND="${finds[$2]}" perl -0777 -ne '($f = $ENV{FIND}) =~ s/<NL>/\n/g;
    $n = () = /\Q$f\E/g; print $n' "$1/${files[$2]}" \
    2>/dev/null || echo 0
}
# Replaces row i's text in its file under tree $1.
plant() {
  FIND="${finds[$2]}" REPL="${replaces[$2]}" \
    perl -0777 -pi -e '($f = $ENV{FIND}) =~ s/<NL>/\n/g; ($r = $ENV{REPL}) =~ s/<NL>/\n/g;
      s/\Q$f\E/$r/' "$1/${files[$2]}"
}

if [[ "$mode" == check ]]; then
  bad=0
  for i in "${selected[@]}"; do
    n="$(occurrences "$root" "$i")"
    if [[ "$n" != 1 ]]; then
      echo "${ids[i]}  BROKEN: the text occurs $n times in ${files[i]}"
      bad=1
    elif [[ "${finds[i]}" == "${replaces[i]}" ]]; then
      echo "${ids[i]}  BROKEN: the replacement is the text itself"
      bad=1
    fi
  done
  [[ $bad -eq 0 ]] && echo "every row's text occurs exactly once (${#selected[@]} rows)"
  exit $bad
fi

rev="$(git -C "$root" rev-parse HEAD)"
# Builds take the cores shared out; the suite waits on programs and a
# browser more than it computes, so it runs twice as many tests at once.
jobs=$(($(nproc) / lanes))
[[ $jobs -ge 1 ]] || jobs=1
testJobs=$((2 * jobs > 4 ? 2 * jobs : 4))
mkdir -p "$scratch"
results="$scratch/results"
rm -rf "$results"
mkdir -p "$results"
# The queue takes one row of each room in turn, so that a run cut short has
# reached every room.
order=()
declare -A taken=()
while [[ ${#order[@]} -lt ${#selected[@]} ]]; do
  declare -A seenRoom=()
  for i in "${selected[@]}"; do
    [[ -n "${taken[$i]:-}" || -n "${seenRoom[${rooms[i]}]:-}" ]] && continue
    seenRoom[${rooms[i]}]=1
    taken[$i]=1
    order+=("$i")
  done
  unset seenRoom
done
printf '%s\n' "${order[@]}" >"$results/queue"
echo 0 >"$results/next"
echo "planting ${#selected[@]} faults of $(git -C "$root" rev-parse --short HEAD) in $lanes lanes" \
  "under $scratch ($jobs build jobs, $testJobs tests at once each)"

# The suite of a lane: every test of the three programs and the floor check.
# Prints the failing tests' names, one a line; status 1 when one failed.
suite() {
  local log="$1/build/plant-suite.log"
  if ctest --test-dir "$1/build" -j "$testJobs" --timeout 300 -L 'unit|e2e|browser' \
    "${@:2}" >"$log" 2>&1; then
    return 0
  fi
  sed -n '/The following tests FAILED:/,$p' "$log" |
    sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/p'
  return 1
}

# The tests a row names as its catch, as a ctest pattern: a test name, a
# suite name or a test's prefix, matched from its start.
catch_pattern() {
  local name="${catches[$1]}"
  [[ "$name" =~ ^[A-Za-z0-9_/.]+$ ]] || return 1
  printf '^%s' "$(printf '%s' "$name" | sed 's/[.]/\\./g')"
}

# The suite of a planted row: the tests the row names first, since they
# catch most rows within seconds; only when they all pass (or the row names
# none) the whole suite, stopping at its first failure. A row survives only
# when every test passed.
row_suite() {
  local pattern
  if pattern="$(catch_pattern "$2")"; then
    suite "$1" -R "$pattern" --no-tests=ignore || return 1
  fi
  suite "$1" --stop-on-failure
}

# A row rebuilds one file and links the programs again; the links dominate,
# so the lanes link with lld where the machine has it.
linker=()
command -v ld.lld >/dev/null && linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)

# Makes lane $1: a clone at HEAD, configured and built, its suite green.
prepare_lane() {
  local dir="$scratch/lane$1"
  if [[ ! -d "$dir/.git" ]]; then
    git clone -q --no-checkout "$root" "$dir"
  fi
  git -C "$dir" fetch -q "$root" "$rev"
  git -C "$dir" checkout -q --force --detach "$rev"
  git -C "$dir" clean -q -fdx -e build
  cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVA_CHECKED=ON -DKORVA_WERROR=ON "${linker[@]}" >"$dir/plant-configure.log" 2>&1 || {
    echo "lane $1: cmake failed (see $dir/plant-configure.log)"; return 1; }
  cmake --build "$dir/build" -j "$jobs" >"$dir/plant-build.log" 2>&1 || {
    echo "lane $1: the clean tree does not build (see $dir/plant-build.log)"; return 1; }
  local failed
  if ! failed="$(suite "$dir")"; then
    echo "lane $1: the suite fails before any fault is planted: $(echo $failed)"
    return 1
  fi
}

# Takes the next row of the queue, or ends the lane.
next_row() {
  local n
  n="$(flock "$results/next" bash -c \
    'n=$(cat "$0"); echo $((n + 1)) >"$0"; echo "$n"' "$results/next")"
  sed -n "$((n + 1))p" "$results/queue"
}

run_lane() {
  local dir="$scratch/lane$1" i n failed line
  while i="$(next_row)" && [[ -n "$i" ]]; do
    local t0=$SECONDS
    n="$(occurrences "$dir" "$i")"
    if [[ "$n" != 1 ]]; then
      line="BROKEN: the text occurs $n times in ${files[i]}"
    else
      plant "$dir" "$i"
      if ! cmake --build "$dir/build" -j "$jobs" >"$dir/plant-build.log" 2>&1; then
        line="BROKEN: does not compile (${files[i]})"
        cp "$dir/plant-build.log" "$results/${ids[i]}.build.log"
      elif failed="$(row_suite "$dir" "$i")"; then
        if [[ -n "${equivs[i]}" ]]; then
          line="equivalent (${equivs[i]})"
        else
          line="SURVIVED (expected: ${catches[i]})"
        fi
      else
        failed="$(echo "$failed" | head -3 | paste -sd, | sed 's/,/, /g')"
        line="caught by $failed"
        [[ -n "${equivs[i]}" ]] && line+=" (marked equivalent: the mark is wrong)"
      fi
      git -C "$dir" checkout -q -- "${files[i]}"
    fi
    echo "$line" >"$results/$i"
    printf '%-28s %s  [%d s]\n' "${ids[i]}" "$line" $((SECONDS - t0))
  done
}

# Each lane takes rows as soon as it is ready; a lane that cannot be made
# takes none and says why.
start=$SECONDS
pids=()
for lane in $(seq 1 "$lanes"); do
  (
    if prepare_lane "$lane" >"$results/lane$lane.prepare" 2>&1; then
      echo "lane $lane ready after $((SECONDS - start)) s"
      run_lane "$lane"
    else
      cat "$results/lane$lane.prepare"
      touch "$results/lane$lane.failed"
    fi
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
if compgen -G "$results/lane*.failed" >/dev/null; then
  echo "a lane could not be made; no fault result counts"
  exit 2
fi

caught=0 survived=0 equivalent=0 broken=0
for i in "${selected[@]}"; do
  line="$(cat "$results/$i" 2>/dev/null || echo "BROKEN: not run")"
  case "$line" in
    caught*) caught=$((caught + 1)) ;;
    SURVIVED*) survived=$((survived + 1)); echo "survived: ${ids[i]}  ${files[i]}" ;;
    equivalent*) equivalent=$((equivalent + 1)) ;;
    *) broken=$((broken + 1)); echo "broken: ${ids[i]}  $line" ;;
  esac
done
echo "${#selected[@]} faults: $caught caught, $survived survived, $equivalent equivalent," \
  "$broken broken ($(((SECONDS - start) / 60)) min)"
[[ $survived -eq 0 && $broken -eq 0 ]]
