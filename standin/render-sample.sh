#!/usr/bin/env bash
# Renders the sample model through Inkwave's batch functions in the stand-in
# host and prints the path of the PNG file.
#   standin/render-sample.sh [OUTPUT.png]
# Needs a built configuration (BUILD_DIR, default build/release) with the
# extension and the stand-in's native helper.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build/release}"
build="$(cd "$build" && pwd)"
extension="$build/extension/InkwaveEx_2014_osx_x64_1_0_22.so"
output="$(realpath -m "${1:-$build/renders/house.png}")"

if [ ! -f "$build/standin/standin_native.so" ]; then
  echo "render-sample: the stand-in host is not built in $build (scripts/build.sh release)" >&2
  exit 1
fi
if [ ! -f "$extension" ]; then
  echo "render-sample: the Inkwave extension is not built yet ($extension is missing); nothing to render" >&2
  exit 1
fi
mkdir -p "$(dirname "$output")" "$build/standin-home"
rm -f "$output"

run=(ruby standin/bin/standin-host --build "$build" --home "$build/standin-home" --unattended --inkwave
     --size 800x600 samples/house.json --script standin/ruby/render_sample.rb)
export INKWAVE_RENDER_OUTPUT="$output"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "${run[@]}" >/dev/null
else
  xvfb-run -a -s "-screen 0 1280x1024x24 -extension MIT-SHM" "${run[@]}" >/dev/null
fi
echo "$output"
