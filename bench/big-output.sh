#!/usr/bin/env bash
# Peak resident memory and time of batch renders of the sample model through
# the stand-in host, at the widths given (default 4000 and 16000; the height
# follows the 800x600 view). Prints one line per width.
#   bench/big-output.sh [WIDTH...]      (BUILD_DIR defaults to build/release)
# A 16000-wide render takes minutes; set PERF=1 to record a profile of each
# run (perf.data in the output folder) for `perf report`.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${BUILD_DIR:-build/release}" && pwd)"
out="$build/big-output"
mkdir -p "$out"
widths=("$@")
[ ${#widths[@]} -gt 0 ] || widths=(4000 16000)
for w in "${widths[@]}"; do
  picture="$out/house-$w.png"
  report="$out/time-$w.txt"
  run=(bash standin/render-sample.sh "$picture")
  [ "${PERF:-0}" = 1 ] && run=(perf record -F 99 -g -o "$out/perf-$w.data" -- "${run[@]}")
  BUILD_DIR="$build" INKWAVE_RENDER_WIDTH="$w" INKWAVE_RENDER_TIMEOUT=1800 \
    /usr/bin/time -v -o "$report" "${run[@]}" >/dev/null
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
  elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$report")
  size=$(od -An -j16 -N8 -tu1 "$picture" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  echo "width $w: peak resident $((peak_kb / 1024)) MB, elapsed $elapsed, picture $size"
done
