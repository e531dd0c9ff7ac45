#!/usr/bin/env bash
# Makes docs/report-slb1.png, the picture of the example's report page in the
# README: builds korva, runs the example job in a fresh folder and takes a
# screenshot of its slb1.html with headless Chromium, started as the browser
# test starts it (tests/e2e/browser.h).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_TESTS=OFF >/dev/null
cmake --build "$root/build" --target korva
chromium="${KORVA_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
[ -n "$chromium" ] || { echo "chromium not found" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/examples/slb1.inp" "$work/"
(cd "$work" && "$root/build/korva" run --quiet slb1)

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync "--user-data-dir=$work/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
"$chromium" "${flags[@]}" --hide-scrollbars --window-size=1000,1480 \
  "--screenshot=$root/docs/report-slb1.png" "file://$work/slb1.html" 2>/dev/null
echo "wrote $root/docs/report-slb1.png"
