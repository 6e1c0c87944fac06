#!/usr/bin/env bash
# Time and peak resident memory of a batch render (initAPI, renderFrameStart,
# the editor window never shown) of the sample model whose stored project has
# a layer with a long name, through the stand-in host. One line per length.
#   bench/long-name.sh [BYTES...]      (default 0 and 10 MB; BUILD_DIR defaults
#                                       to build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$(cd "${BUILD_DIR:-build/release}" && pwd)"
out="$build/long-name"
mkdir -p "$out/home"
lengths=("$@")
[ ${#lengths[@]} -gt 0 ] || lengths=(0 10485760)
run=(ruby standin/bin/standin-host --build "$build" --home "$out/home" --unattended --inkwave
     --size 800x600 --script bench/long_name_render.rb)
if ! { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -extension MIT-SHM" "${run[@]}")
fi
for n in "${lengths[@]}"; do
  report="$out/time-$n.txt"
  rm -f "$out/render-$n.png"
  INKWAVE_RENDER_OUTPUT="$out/render-$n.png" INKWAVE_NAME_BYTES="$n" INKWAVE_SAMPLE="$root/samples/house.json" \
    INKWAVE_PROJECT="$root/resources/presets/Pencil 1.ikw" \
    /usr/bin/time -v -o "$report" "${run[@]}" >/dev/null
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
  elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$report")
  echo "name of $n bytes: peak resident $((peak_kb / 1024)) MB, elapsed $elapsed"
done
