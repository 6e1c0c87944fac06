#!/usr/bin/env bash
# Runs preset_renders.rb in the stand-in host with the Inkwave extension and
# its installed presets, in a fresh home folder.
#   run-presets.sh <build dir> <test name> <check: looks|line_work> <preset name>
set -euo pipefail
build="$1"; name="$2"; check="$3"; preset="$4"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
home="$build/tests/presets/home-$name"
rm -rf "$home"
mkdir -p "$home"
export INKWAVE_PRESET_CHECK="$check" INKWAVE_PRESET="$preset" \
       INKWAVE_PRESETS="$build/extension/presets" INKWAVE_SAMPLE="$root/samples/house.json"
exec ruby "$root/standin/bin/standin-host" --build "$build" --home "$home" --inkwave --size 800x600 \
     "$root/samples/house.json" --script "$here/preset_renders.rb"
