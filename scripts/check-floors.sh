#!/usr/bin/env bash
# Checks that every project include in src/ runs down the floors of the house
# (docs/architecture.md): a file may include its own room and the rooms on
# lower floors, never a room above it. Prints each include that runs up and
# ends with status 1 if there is one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Floor of each room, lowest first. A new room gets its line here and in
# docs/architecture.md.
declare -A floor=(
  [textio]=1 [version]=1 [store]=2 [leastsq]=2 [kinematics]=3 [tundish]=4 [strand]=5 [slab]=6
  [result]=7 [plot]=7 [report]=8 [run]=9 [sweep]=10 [fit]=10 [calibrate]=11 [cli]=12 [main.cpp]=13
)

bad=0
while IFS= read -r -d '' file; do
  rel="${file#"$root/src/"}"
  room="${rel%%/*}"
  [[ -n "${floor[$room]:-}" ]] || { echo "$rel: room '$room' has no floor in scripts/check-floors.sh"; bad=1; continue; }
  while IFS= read -r inc; do
    target="${inc%%/*}"
    [[ "$target" == "$inc" ]] && continue  # a file beside it, not a room
    if [[ -z "${floor[$target]:-}" ]]; then
      echo "$rel: includes '$inc' from a room with no floor"; bad=1
    elif ((floor[$target] > floor[$room])); then
      echo "$rel: includes '$inc', a floor above '$room'"; bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
exit "$bad"
