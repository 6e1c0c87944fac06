#!/usr/bin/env bash
# Runs one end-to-end script in the stand-in host with the Inkwave extension,
# in a fresh home folder with the test projects at $HOME/projects.
#   run-e2e.sh <build dir> <test name> <script> [standin-host options...]
set -euo pipefail
build="$1"; name="$2"; script="$3"; shift 3
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
home="$build/tests/e2e/home-$name"
rm -rf "$home"
mkdir -p "$home"
"$build/tests/e2e/e2e_projects" "$home/projects"
export INKWAVE_E2E_HELPER="$here/e2e_helper.rb"
export INKWAVE_E2E_SAMPLE="$root/samples/house.json"
# Started in the home folder: a relative output path lands there.
cd "$home"
exec ruby "$root/standin/bin/standin-host" --build "$build" --home "$home" --unattended --inkwave "$@" \
  --script "$here/$script"
