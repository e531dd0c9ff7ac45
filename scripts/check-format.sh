#!/usr/bin/env bash
# Checks that the lines a branch changed are formatted as .clang-format says,
# without reformatting anything else: the changes of the working tree (tracked
# files, committed or not) against the merge base with main. On main itself,
# and in a clean clone of it, only uncommitted changes are checked, so that a
# fresh checkout passes. Shows the formatting the changed lines lack and ends
# with status 1 if there is any; `git clang-format BASE` applies it.
#
# Usage: check-format.sh [BASE]   (default: the merge base of HEAD with
#                                  origin/main, else main, else HEAD)
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-format.sh: not a git checkout; formatting not checked"
  exit 0
fi
base="${1:-}"
if [[ -z "$base" ]]; then
  base=HEAD
  for main in origin/main main; do
    if git rev-parse --verify -q "$main^{commit}" >/dev/null; then
      base="$(git merge-base HEAD "$main" 2>/dev/null || echo HEAD)"
      break
    fi
  done
fi
short="$(git rev-parse --short "$base")"
# git clang-format prints the formatting the changed lines lack as a diff
# (its exit status does not say whether it found any).
diff="$(git clang-format --binary "${CLANG_FORMAT:-clang-format}" --diff \
  --extensions h,cpp "$base" -- src tests bench fuzz)" ||
  { echo "format: git clang-format failed"; exit 2; }
if grep -q '^diff --git' <<<"$diff"; then
  echo "$diff"
  echo "format: the lines above, changed since $short, are not formatted as .clang-format says" \
       "(git clang-format $short formats them)"
  exit 1
fi
echo "format: the lines changed since $short are formatted"
