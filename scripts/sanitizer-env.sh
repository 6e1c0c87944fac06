# The environment of the sanitizer build's tests: scripts/test.sh sources it,
# and so can a developer before `ctest --test-dir build/asan` (under xvfb-run).
sanitizer_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$sanitizer_root/scripts/lsan.supp:print_suppressions=0"
# GTK's accessibility bridge looks for a session bus at start-up and keeps
# what it allocated there (libdbus, g_malloc). With it off, no suppression
# needs to name glib's allocator, through which our own leaks could pass.
export NO_AT_BRIDGE=1
# GSettings keeps its settings in the process: its dconf backend would reach
# for a session bus on every write (the file chooser's when it closes),
# starting dbus-launch where there is none, from a GLib worker thread.
# scripts/test.sh sets it for the Release tests too.
export GSETTINGS_BACKEND=memory
# The script tests load the sanitized extension modules into Debian's ruby:
# this `ruby` brings the sanitizer runtime along.
export PATH="$sanitizer_root/scripts/sanitizer-ruby:$PATH"
unset sanitizer_root
