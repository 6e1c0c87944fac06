#!/usr/bin/env bash
# The main job, from a fresh Debian 12 machine: installs what is missing,
# builds Inkwave and the stand-in host, and renders the sample model through
# the default preset into a PNG file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
if [ -x standin/render-sample.sh ]; then
  exec bash standin/render-sample.sh "$@"
fi
echo "The stand-in host is not built yet: nothing to render." >&2
exit 1
