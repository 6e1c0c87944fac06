#!/usr/bin/env bash
# Runs once more the tests of the last sanitizer ctest run that failed only
# because LeakSanitizer's own stop-the-world tracer crashed at exit ("Tracer
# caught signal 11", a known, rare fault of the runtime when a library thread
# ends just as the leak check starts): their bodies passed and no leak or
# error was reported. Any other failure, or a crash again, fails the run.
#   scripts/rerun-tracer-crashes.sh <build dir>   (under xvfb-run, with the
#   sanitizer environment already sourced)
set -euo pipefail
build="$1"
log="$build/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "no test log in $build" >&2; exit 1; }

# Each test's block in the log: its name, its output, then its status line.
# Prints "<name>\t<crash-only|other>" for every test that did not pass.
verdicts=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); tracer = 0; other = 0; next }
    /^Tracer caught signal/ { tracer = 1 }
    /ERROR: (AddressSanitizer|LeakSanitizer): |runtime error: |\[  FAILED  \]/ { other = 1 }
    /^Test (Passed|Failed)|^Test .*(Failed|aborted|Timeout|Exception)/ {
        if ($0 != "Test Passed.") print name "\t" ((tracer && !other) ? "crash-only" : "other")
    }
' "$log")

[ -n "$verdicts" ] || { echo "ctest failed but its log names no failed test" >&2; exit 1; }
if grep -qv $'\tcrash-only$' <<<"$verdicts"; then
    echo "== failed for other reasons than the leak checker's tracer crash:" >&2
    grep -v $'\tcrash-only$' <<<"$verdicts" | cut -f1 >&2
    exit 1
fi

echo "== the leak checker's tracer crashed at exit in:"
cut -f1 <<<"$verdicts"
echo "== running these once more"
ctest --test-dir "$build" --rerun-failed --output-on-failure
