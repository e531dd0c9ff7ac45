#!/usr/bin/env bash
# Makes the pictures of korva's pages in the README, one per kind of page:
# docs/report-slb1.png (the report of a run), docs/sweep-slb1.png (a sweep of
# two values), docs/fit-slb1.png (a tracer fit), docs/calibration-slb1.png
# (a calibration), docs/band-slb1.png (the uncertainty band),
# docs/plan-slb1.png (a cut plan) and docs/history-slb1.png (the accuracy of
# a history of transitions). Builds korva, runs the example job and its commands in a
# fresh folder with the run date pinned (SOURCE_DATE_EPOCH), and takes a
# screenshot of each page with headless Chromium, started as the browser
# tests start it (tests/e2e/browser.h). It builds in a folder of its own
# (build-screenshot/), so a developer's build/ keeps its settings.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-screenshot" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_TESTS=OFF >/dev/null
cmake --build "$root/build-screenshot" --target korva
chromium="${KORVA_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
[ -n "$chromium" ] || { echo "chromium not found" >&2; exit 1; }
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/slb1.inp "$root"/examples/slb1-tracer.csv "$root"/examples/slb1-samples.csv \
   "$root"/examples/slb1-orders.csv "$work/"
korva() { (cd "$work" && "$root/build-screenshot/korva" "$@"); }
korva run --quiet slb1
korva sweep --quiet slb1 --vary openContent=30:60:7 --vary speedScale=0.8:1.2:5 >/dev/null
korva fit slb1-tracer.csv --deck slb1 >/dev/null
korva calibrate slb1 slb1-samples.csv --fit tundishScale,boxLen2 >/dev/null
korva band slb1 --vary openContent=normal:2 --vary speedScale=normal:1% --margin 1 >/dev/null
korva plan slb1 --length 4:12 --orders slb1-orders.csv >/dev/null
korva history plant.db add slb1 --caster CC2 --at 2026-12-01T08:00Z >/dev/null
korva history plant.db samples slb1 slb1-samples.csv >/dev/null
korva history plant.db report -o history.html >/dev/null

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync "--user-data-dir=$work/profile" --hide-scrollbars)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
shot() {  # page in the work folder, picture in docs/
  "$chromium" "${flags[@]}" --window-size=1000,1480 "--screenshot=$root/docs/$2" \
    "file://$work/$1" 2>/dev/null
  echo "wrote $root/docs/$2"
}
shot slb1.html report-slb1.png
shot slb1-sweep.html sweep-slb1.png
shot slb1-tracer-fit.html fit-slb1.png
shot slb1-calibration.html calibration-slb1.png
shot slb1-band.html band-slb1.png
shot slb1-plan.html plan-slb1.png
shot history.html history-slb1.png
