#!/usr/bin/env bash
# Remakes the shipped presets: builds them with the project's own layer stack
# (tools/make_presets) into resources/presets, then renders the sample model
# through each in the stand-in host for the picture beside it.
#   scripts/make-presets.sh [build dir]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build/release}" && pwd)"
cmake --build "$build" --target make_presets InkwaveEx_2014_osx_x64_1_0_22 standin_native
"$build/tools/make_presets" resources/presets
home="$build/preset-home"
rm -rf "$home"; mkdir -p "$home"
run=(ruby standin/bin/standin-host --build "$build" --home "$home" --inkwave --size 800x600
     samples/house.json --script tools/render_presets.rb)
export INKWAVE_PRESETS="$PWD/resources/presets" INKWAVE_SAMPLE="$PWD/samples/house.json"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "${run[@]}"
else
  xvfb-run -a -s "-screen 0 1280x1024x24 -extension MIT-SHM" "${run[@]}"
fi
cmake --build "$build" --target inkwave_resources
