#!/usr/bin/env bash
# Remakes the shipped presets: builds them with the project's own layer stack
# (tools/make_presets) into resources/presets, renders the sample model
# through each in the stand-in host for the picture beside it (and the plain
# view for the README's gallery, samples/house.png), then renders every preset
# through every scene of the sample into a contact sheet,
# <build>/presets/contact-sheet.png, to judge the looks side by side.
#   scripts/make-presets.sh [build dir]   (default build/release)
#   SHEET_SIZE=WxH sets the size of one picture of the sheet (default 400x300).
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build/release}" && pwd)"
# inkwave_resources also generates the paper and pencil textures the presets load.
cmake --build "$build" --target make_presets InkwaveEx_2014_osx_x64_1_0_22 standin_native inkwave_resources
"$build/tools/make_presets" resources/presets
home="$build/preset-home"
sheet="$build/presets"
rm -rf "$home" "$sheet"; mkdir -p "$home" "$sheet/frames"
run=(ruby standin/bin/standin-host --build "$build" --home "$home" --inkwave --size 800x600
     samples/house.json --script tools/render_presets.rb --script tools/render_sheet.rb)
export INKWAVE_PRESETS="$PWD/resources/presets" INKWAVE_SAMPLE="$PWD/samples/house.json" \
       INKWAVE_PLAIN_PICTURE="$PWD/samples/house.png" \
       INKWAVE_SHEET_DIR="$sheet/frames" INKWAVE_SHEET_SIZES="${SHEET_SIZE:-400x300}"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "${run[@]}"
else
  xvfb-run -a -s "-screen 0 1280x1024x24 -extension MIT-SHM" "${run[@]}"
fi
cmake --build "$build" --target inkwave_resources

# The sheet: one row per scene, the plain view first, then the presets.
frames=()
while IFS= read -r scene; do
  frames+=("$sheet/frames/Plain@$scene@"*.png)
  for preset in resources/presets/*.ikw; do
    frames+=("$sheet/frames/$(basename "$preset" .ikw)@$scene@"*.png)
  done
done < <(ruby -rjson -e 'puts JSON.parse(File.read(ARGV[0]))["pages"].map { |p| p["name"] }' samples/house.json)
columns=$(( $(ls resources/presets/*.ikw | wc -l) + 1 ))
montage -font DejaVu-Sans -pointsize 14 -label '%t' -geometry +4+4 -tile "${columns}x" "${frames[@]}" \
        "$sheet/contact-sheet.png"
echo "$sheet/contact-sheet.png"
