#!/usr/bin/env bash
# The convergence table of docs/numerics.md: runs each example deck, each
# reference deck and each benchmark deck with korva run --resolution N for
# N = 1, 2, 4, 8, 16, each in a fresh folder, and prints, per deck and level,
# the selected criterion's cuts (dold, dnew, m) and tonnes, the change from
# the level before, and the observed order of convergence of the tonnes,
# log2(|T(N/2) - T(N/4)| / |T(N) - T(N/2)|), as a Markdown table.
#   bash bench/convergence.sh [KORVA]     (default: build/korva)
#   LEVELS="1 2 4" bash bench/convergence.sh   other levels
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
korva="$(realpath "${1:-$root/build/korva}")"
levels="${LEVELS:-1 2 4 8 16}"
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

decks=()
for deck in "$root"/examples/*.inp; do decks+=("example|$deck|$root/examples"); done
for dir in "$root"/tests/reference/*/; do
  job="$(basename "$dir")"
  decks+=("reference|$dir$job.inp|$dir")
done
for deck in "$root"/bench/decks/*.inp; do decks+=("bench|$deck|$(dirname "$deck")"); done

results="$work/results.txt"
: >"$results"
for entry in "${decks[@]}"; do
  IFS='|' read -r kind deck inputs <<<"$entry"
  job="$(basename "$deck" .inp)"
  for n in $levels; do
    dir="$work/$kind-$job-$n"
    mkdir -p "$dir"
    find "$inputs" -maxdepth 1 -type f ! -name '*.tun' -exec cp {} "$dir"/ \;
    start="$(date +%s.%N)"
    status=0
    (cd "$dir" && "$korva" run -q "$job" --resolution "$n" >/dev/null 2>"$dir/.err") || status=$?
    seconds="$(echo "$(date +%s.%N) - $start" | bc -l)"
    echo "$kind $job $n $status $seconds $dir/$job.json" >>"$results"
  done
done

python3 - "$results" <<'EOF'
import json, math, sys
rows = {}
order = []
for line in open(sys.argv[1]):
    kind, job, n, status, seconds, path = line.split()
    key = (kind, job)
    if key not in rows:
        rows[key] = []
        order.append(key)
    entry = {"n": int(n), "status": int(status), "seconds": float(seconds)}
    if int(status) in (0, 3, 4):
        d = json.load(open(path))
        entry.update(dold=d["selected"]["dold"], dnew=d["selected"]["dnew"],
                     tonnes=d["downgraded"]["tonnes"], holds=d["verdict"]["holds"])
    rows[key].append(entry)

print("| deck | N | dold (m) | dnew (m) | tonnes | change of dold, dnew (m) | change of tonnes | order | s |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
for key in order:
    kind, job = key
    levels = rows[key]
    for i, e in enumerate(levels):
        name = f"{kind} {job}" if i == 0 else ""
        if "tonnes" not in e:
            print(f"| {name} | {e['n']} | stops | | | | | | {e['seconds']:.2f} |")
            continue
        change = tchange = order_text = ""
        if i >= 1 and "tonnes" in levels[i - 1]:
            p = levels[i - 1]
            change = f"{e['dold'] - p['dold']:+.4f}, {e['dnew'] - p['dnew']:+.4f}"
            rel = (e["tonnes"] - p["tonnes"]) / p["tonnes"] * 100 if p["tonnes"] else 0.0
            tchange = f"{e['tonnes'] - p['tonnes']:+.3f} t ({rel:+.2f} %)"
            if i >= 2 and "tonnes" in levels[i - 2]:
                a = abs(p["tonnes"] - levels[i - 2]["tonnes"])
                b = abs(e["tonnes"] - p["tonnes"])
                order_text = f"{math.log2(a / b):.2f}" if a > 0 and b > 0 else "-"
        mark = "" if e["holds"] else " (does not hold)"
        print(f"| {name} | {e['n']} | {e['dold']:.3f} | {e['dnew']:.3f} | {e['tonnes']:.2f}{mark} "
              f"| {change} | {tchange} | {order_text} | {e['seconds']:.2f} |")
EOF
