#!/usr/bin/env bash
# The whole test suite, from a fresh Debian 12 machine:
#   1. installs the packages it needs,
#   2. builds the Release configuration (with the Windows loader,
#      cross-compiled) and runs every test (windows and OpenGL under a virtual
#      X display, the Windows loader under Wine),
#   3. builds with AddressSanitizer + UndefinedBehaviorSanitizer (clang) and
#      runs the unit tests again,
#   4. runs every fuzz target for a bounded time (FUZZ_SECONDS, default 60).
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs="${JOBS:-$(nproc)}"
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -extension MIT-SHM")

echo "== $(date +%T) Release build and tests"
bash scripts/build.sh release
"${xvfb[@]}" ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== $(date +%T) Sanitizer build and unit tests"
bash scripts/build.sh asan
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -L 'foundation|engine|effects|images|masks|animation$'

echo "== $(date +%T) Fuzzing"
bash scripts/fuzz.sh build/asan "${FUZZ_SECONDS:-60}"
