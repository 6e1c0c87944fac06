#!/usr/bin/env bash
# Runs once more the tests of the last sanitizer ctest run whose bodies passed
# and whose only fault was one of two faults of the leak checker itself:
#   - its own stop-the-world tracer crashed at exit ("Tracer caught signal
#     11", a known, rare fault of the runtime when a library thread ends just
#     as the leak check starts);
#   - a leak report that names no owner: every stack ends in glib's allocator
#     (the toolkit's libraries have no frame pointers, so the fast unwinder
#     stops there). The one seen is GTK's file chooser's (see lsan.supp),
#     which a busy machine makes now and then. Those run again as they are:
#     whole stacks would name any owner, but the slow unwinder can deadlock
#     in libgcc's frame tables once Mesa's JIT has registered its code.
# Any other failure, or a failure again, fails the run.
#   scripts/rerun-tracer-crashes.sh <build dir>   (under xvfb-run, with the
#   sanitizer environment already sourced)
set -euo pipefail
build="$1"
log="$build/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "no test log in $build" >&2; exit 1; }

# Each test's block in the log: its name, its output, then its status line.
# Prints "<name>\t<crash-only|unattributed-leak|other>" for every test that
# did not pass. In a leak report, a frame is unattributed when it is the
# allocator's own or glib's.
verdicts=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); tracer = 0; other = 0; leak = 0; owned = 0; next }
    /^Tracer caught signal/ { tracer = 1 }
    /ERROR: LeakSanitizer: detected memory leaks/ { leak = 1; next }
    /ERROR: (AddressSanitizer|LeakSanitizer): |runtime error: |\[  FAILED  \]/ { other = 1 }
    leak && /^ +#[0-9]+ / && !/ in (__interceptor_)?(malloc|calloc|realloc) / && !/libglib-2\.0\.so/ { owned = 1 }
    /^Test (Passed|Failed)|^Test .*(Failed|aborted|Timeout|Exception)/ {
        if ($0 != "Test Passed.") {
            verdict = "other"
            if (!other && leak && !owned) verdict = "unattributed-leak"
            else if (!other && !leak && tracer) verdict = "crash-only"
            print name "\t" verdict
        }
    }
' "$log")

[ -n "$verdicts" ] || { echo "ctest failed but its log names no failed test" >&2; exit 1; }
if grep -qv $'\t\\(crash-only\\|unattributed-leak\\)$' <<<"$verdicts"; then
    echo "== failed for other reasons than a fault of the leak checker:" >&2
    grep -v $'\t\\(crash-only\\|unattributed-leak\\)$' <<<"$verdicts" | cut -f1 >&2
    exit 1
fi

echo "== the leak checker's tracer crashed at exit, or reported a leak no frame attributes, in:"
cat <<<"$verdicts"
echo "== running these once more"
ctest --test-dir "$build" --rerun-failed --output-on-failure
