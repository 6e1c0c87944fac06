// Keeps a run without a user from hanging: modal dialogs of a loaded
// extension (GTK windows, when some extension brought GTK in) are printed to
// standard error and, when asked, dismissed; SIGTERM and SIGINT end the host
// even while such a dialog runs its own loop.
#pragma once

// Starts the watch on the default GLib main context (idempotent); `dismiss`
// closes each modal dialog once it is printed.
void modalWatchStart(bool dismiss);
