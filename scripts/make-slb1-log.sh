#!/usr/bin/env bash
# Writes examples/slb1-log.csv (or the file given): a one-second level-2 log
# of the caster around the ladle change of examples/slb1.inp, 10:00 to 11:30,
# made from the deck's own casting-speed and tundish-content lines with a
# small noise (uniform, +-0.002 m/min and +-0.05 t, from a fixed-seed
# Park-Miller generator so that the file can be made again byte for byte),
# the strand's cast-length counter (m, from 1200 m at 10:00) and the
# ladle-open event at 10:30.
#
#   bash scripts/make-slb1-log.sh [FILE]
set -euo pipefail
out="${1:-$(dirname "$0")/../examples/slb1-log.csv}"
LC_ALL=C awk '
function lerp(t, n, T, V,   k) {
  if (t <= T[1]) return V[1]
  for (k = 2; k <= n; k++) if (t <= T[k]) return V[k-1] + (V[k] - V[k-1]) * (t - T[k-1]) / (T[k] - T[k-1])
  return V[n]
}
# The content as the tundish stage joins the deck points (x in s from the
# ladle opening): pieces fitted backwards from the last point, quadratic
# where the change exceeds 5 % of the largest content, else straight.
function fitPieces(n, X, Y,   i, dx, dy, ymax) {
  ymax = 0; for (i = 1; i <= n; i++) if (Y[i] > ymax) ymax = Y[i]
  A[n] = 0; B[n] = 0; C[n] = Y[n]
  for (i = n - 1; i >= 1; i--) {
    dx = X[i+1] - X[i]; dy = Y[i+1] - Y[i]
    if ((dy < 0 ? -dy : dy) / ymax > 0.05) { A[i] = (B[i+1] * dx - dy) / (dx * dx); B[i] = B[i+1] - 2 * A[i] * dx }
    else { A[i] = 0; B[i] = dy / dx }
    C[i] = Y[i]
  }
}
function pieces(t, n, X,   i, d) {
  if (t < X[1]) t = X[1]
  for (i = n; i > 1 && X[i] > t; i--) ;
  d = t - X[i]
  return A[i] * d * d + B[i] * d + C[i]
}
function noise() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 * 2 - 1 }
BEGIN {
  # The deck'"'"'s speed lines (10:00 .. 11:30, in s after 10:00) and content
  # lines (10:30 .. 11:00, in s after 10:30); before the ladle opens the
  # tundish drains from 60 t.
  ns = split("0 1440 1680 2400 2760 5400", ST, " "); split("1.10 1.10 1.00 1.00 1.10 1.10", SV, " ")
  nc = split("0 240 480 840 1200 1800", CT, " "); split("55 45 35 45 55 55", CV, " ")
  fitPieces(nc, CT, CV)
  seed = 20260304
  counter = 1200
  print "time,speed_m_per_min,tundish_t,counter_m,ladle_open"
  for (s = 0; s <= 5400; s++) {
    v = lerp(s, ns, ST, SV) + 0.002 * noise()
    c = (s < 1800 ? 60 - 5 * s / 1800 : pieces(s - 1800, nc, CT)) + 0.05 * noise()
    if (s > 0) counter += lerp(s - 0.5, ns, ST, SV) / 60
    h = 10 + int(s / 3600); m = int(s / 60) % 60; x = s % 60
    printf "2026-03-04T%02d:%02d:%02d,%.4f,%.3f,%.3f,%d\n", h, m, x, v, c, counter, s == 1800
  }
}' > "$out"
