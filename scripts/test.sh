#!/usr/bin/env bash
# The whole test suite, from a fresh Debian 12 machine:
#   1. installs the packages it needs,
#   2. builds the Release configuration (with the Windows loader,
#      cross-compiled) and runs every test (windows and OpenGL under a virtual
#      X display, the Windows loader under Wine),
#   3. builds with AddressSanitizer + UndefinedBehaviorSanitizer (clang) while
#      the Release tests run, and runs every test again (the script tests
#      through scripts/sanitizer-ruby; a test whose only fault was the leak
#      checker's own crash at exit, or a leak report that no frame
#      attributes, runs once more, with whole stacks for leaks:
#      scripts/rerun-tracer-crashes.sh),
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
# The windows' settings (the file chooser's, the colour chooser's) stay in
# each test process: the tests neither write the user's settings nor depend
# on them, and need no session bus (see scripts/sanitizer-env.sh).
export GSETTINGS_BACKEND=memory

echo "== $(date +%T) Release build"
bash scripts/build.sh release

# The Release tests mostly wait, so the sanitizer configuration builds beside
# them, in a process group of its own (stopped if the tests fail), its output
# kept in a file.
echo "== $(date +%T) Release tests, and the sanitizer build beside them (build/asan-build.log)"
mkdir -p build
setsid bash scripts/build.sh asan >build/asan-build.log 2>&1 &
asan_build=$!
if ! "${xvfb[@]}" ctest --test-dir build/release --output-on-failure -j "$test_jobs"; then
    kill -- "-$asan_build" 2>/dev/null || true
    wait "$asan_build" || true
    exit 1
fi
if ! wait "$asan_build"; then
    tail -n 100 build/asan-build.log
    echo "== the sanitizer build failed (build/asan-build.log)"
    exit 1
fi

echo "== $(date +%T) Sanitizer tests"
source scripts/sanitizer-env.sh
"${xvfb[@]}" ctest --test-dir build/asan --output-on-failure -j "$test_jobs" ||
    "${xvfb[@]}" bash scripts/rerun-tracer-crashes.sh build/asan

echo "== $(date +%T) Fuzzing"
bash scripts/fuzz.sh build/asan "${FUZZ_SECONDS:-60}"
