#!/usr/bin/env bash
# The whole test suite, from a fresh Debian 12 machine:
#   1. installs the packages it needs,
#   2. builds the Release configuration (with the Windows loader,
#      cross-compiled) and runs every test (windows and OpenGL under a virtual
#      X display, the Windows loader under Wine),
#   3. builds with AddressSanitizer + UndefinedBehaviorSanitizer (clang) and
#      runs every test again (the script tests through scripts/sanitizer-ruby;
#      a test whose only fault was the leak checker's own crash at exit runs
#      once more: scripts/rerun-tracer-crashes.sh),
#   4. runs every fuzz target for a bounded time (FUZZ_SECONDS, default 60).
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs="${JOBS:-$(nproc)}"
# Tests spend much of their time waiting (for X, for a reader, for a timer):
# twice as many as there are cores keep the cores busy. Their waits are
# watchdogs far beyond such a load.
test_jobs="${TEST_JOBS:-$((2 * jobs))}"
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -extension MIT-SHM")

echo "== $(date +%T) Release build and tests"
bash scripts/build.sh release
"${xvfb[@]}" ctest --test-dir build/release --output-on-failure -j "$test_jobs"

echo "== $(date +%T) Sanitizer build and tests"
bash scripts/build.sh asan
source scripts/sanitizer-env.sh
"${xvfb[@]}" ctest --test-dir build/asan --output-on-failure -j "$test_jobs" ||
    "${xvfb[@]}" bash scripts/rerun-tracer-crashes.sh build/asan

echo "== $(date +%T) Fuzzing"
bash scripts/fuzz.sh build/asan "${FUZZ_SECONDS:-60}"
