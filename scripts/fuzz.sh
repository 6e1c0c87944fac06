#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build for a bounded time, a few at
# once, each from its seed corpus. Fails on any crash, leak or sanitizer report.
#   scripts/fuzz.sh <build dir> <seconds per target>
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"; seconds="$2"
jobs="${JOBS:-$(nproc)}"
mkdir -p "$build/fuzz-work"
targets=()
for src in fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }

run_one() {
  local name="$1" work="$build/fuzz-work/$1"
  mkdir -p "$work/corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/corpus/"
  # A target's own flags (e.g. a larger -max_len), '#' starts a comment.
  local options=()
  [ -f "fuzz/$name.options" ] && read -ra options < <(sed 's/#.*//' "fuzz/$name.options" | tr '\n' ' ')
  if "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "${options[@]}" \
       -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
    echo "fuzz $name: ok ($(grep -c . "$work/log") log lines)"
  else
    echo "fuzz $name: FAILED"; tail -n 60 "$work/log"; return 1
  fi
}
export -f run_one; export build seconds
failed=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || failed=1
if [ "$failed" -ne 0 ]; then
  echo "fuzz: some targets failed"; exit 1
fi
echo "fuzz: ${#targets[@]} passed, 0 failed"
