#!/usr/bin/env bash
# Checks the three rules of the house (docs/architecture.md) on every include
# of the sources:
#   down only:      a file includes its own room and rooms on lower floors,
#                   never a room above it;
#   not across:     rooms on one floor do not include each other;
#   standard only:  plot/, textio/ and version/ include nothing of the project
#                   outside their own room and no header but the C++ standard
#                   library's;
#   one door:       only history/ includes <sqlite3.h>.
# Prints each include that breaks a rule as "FILE line N: ..." (FILE relative
# to the source folder) and ends with status 1 if there is one.
#
# Usage: check-floors.sh [SOURCE-FOLDER]   (default: the project's src/)
set -euo pipefail
src="${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}"
[[ -d "$src" ]] || { echo "check-floors.sh: $src is not a folder" >&2; exit 2; }
src="$(cd "$src" && pwd)"

# Floor of each room, lowest first. A new room gets its line here and in
# docs/architecture.md.
declare -A floor=(
  [textio]=1 [version]=1 [store]=2 [leastsq]=2 [kinematics]=3 [tundish]=4 [strand]=5 [slab]=6
  [result]=7 [plot]=7 [report]=8 [run]=9 [sweep]=10 [fit]=10 [plan]=10 [plantlog]=10 [calibrate]=11 [band]=11 [history]=12 [cli]=13 [main.cpp]=14
)
# Rooms that stand on the standard library alone.
declare -A standardOnly=([textio]=1 [version]=1 [plot]=1)

bad=0
say() { echo "$rel line $1: $2"; bad=1; }
while IFS= read -r -d '' file; do
  rel="${file#"$src/"}"
  room="${rel%%/*}"
  [[ -n "${floor[$room]:-}" ]] || { echo "$rel: room '$room' has no floor in scripts/check-floors.sh"; bad=1; continue; }
  while IFS=: read -r n directive; do
    if [[ "$directive" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
      inc="${BASH_REMATCH[1]}"
      target="${inc%%/*}"
      [[ "$target" == "$inc" || "$target" == "$room" ]] && continue  # its own room
      if [[ -n "${standardOnly[$room]:-}" ]]; then
        say "$n" "includes \"$inc\": $room/ stands on the standard library only"
      elif [[ -z "${floor[$target]:-}" ]]; then
        say "$n" "includes \"$inc\" from a room with no floor"
      elif ((floor[$target] > floor[$room])); then
        say "$n" "includes \"$inc\", a floor above $room/ (includes run down only)"
      elif ((floor[$target] == floor[$room])); then
        say "$n" "includes \"$inc\": $target/ is on $room/'s floor (rooms on one floor do not include each other)"
      fi
    elif [[ "$room" != history &&
            "$directive" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<sqlite3\.h\> ]]; then
      say "$n" "includes <sqlite3.h>: only history/ sees SQLite"
    elif [[ -n "${standardOnly[$room]:-}" &&
            "$directive" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
      inc="${BASH_REMATCH[1]}"
      # The C++ standard library's headers are bare lower-case names.
      [[ "$inc" =~ ^[a-z_]+$ ]] ||
        say "$n" "includes <$inc>: $room/ stands on the standard library only"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit "$bad"
