/*
 * Polls GTK every 100 ms from a GLib timeout, so that modal dialogs of a loaded extension are
 * printed to standard error and, when dismissal is on, closed. GTK functions are looked up with
 * dlsym on each tick until all are found. g_reported keeps each open dialog printed once. The
 * signal handler only records SIGINT or SIGTERM and chains to the handler it replaced. The next
 * tick sees the flag and ends the process.
 */
#include "ModalWatch.h"

#include <dlfcn.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// GTK is looked up at run time: the host itself does not use it, and a
// run without an extension that brings it in has no dialogs to watch.
struct Gtk {
  GList* (*listToplevels)() = nullptr;
  int (*getVisible)(void*) = nullptr;
  int (*getModal)(void*) = nullptr;
  const char* (*getTitle)(void*) = nullptr;
  void (*close)(void*) = nullptr;
  void (*forall)(void*, void (*)(void*, void*), void*) = nullptr;
  unsigned long (*labelType)() = nullptr;
  unsigned long (*containerType)() = nullptr;
  const char* (*labelText)(void*) = nullptr;
  int (*isA)(void*, unsigned long) = nullptr;

  // Succeeds only when every symbol resolves. A partial set is dropped by clearing listToplevels,
  // so the next tick retries. Once all are found, the early return skips further lookups.
  bool load() {
    if (listToplevels) return true;
    auto sym = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
    if (!sym("gtk_window_list_toplevels")) return false;
    listToplevels = reinterpret_cast<GList* (*)()>(sym("gtk_window_list_toplevels"));
    getVisible = reinterpret_cast<int (*)(void*)>(sym("gtk_widget_get_visible"));
    getModal = reinterpret_cast<int (*)(void*)>(sym("gtk_window_get_modal"));
    getTitle = reinterpret_cast<const char* (*)(void*)>(sym("gtk_window_get_title"));
    close = reinterpret_cast<void (*)(void*)>(sym("gtk_window_close"));
    forall = reinterpret_cast<void (*)(void*, void (*)(void*, void*), void*)>(sym("gtk_container_forall"));
    labelType = reinterpret_cast<unsigned long (*)()>(sym("gtk_label_get_type"));
    containerType = reinterpret_cast<unsigned long (*)()>(sym("gtk_container_get_type"));
    labelText = reinterpret_cast<const char* (*)(void*)>(sym("gtk_label_get_text"));
    isA = reinterpret_cast<int (*)(void*, unsigned long)>(sym("g_type_check_instance_is_a"));
    const bool complete = getVisible && getModal && getTitle && close && forall && labelType && containerType &&
                          labelText && isA;
    if (!complete) listToplevels = nullptr;
    return complete;
  }
};

Gtk g_gtk;
bool g_started = false;
bool g_dismiss = false;
std::set<void*> g_reported;
// Nonzero once a signal arrives, and then it holds the signal number. It is written in the handler
// and read in the watch.
volatile sig_atomic_t g_signal = 0;
// Index 0 holds the SIGINT handler and index 1 the SIGTERM handler, matching the lookup in
// onSignal.
struct sigaction g_previous[2];

// Joins non-empty label texts depth-first with " | ", recursing into containers and ignoring other
// widgets. For example, labels "Error" and "Disk full" give "Error | Disk full".
void collectTexts(void* widget, void* out) {
  std::string& text = *static_cast<std::string*>(out);
  if (g_gtk.isA(widget, g_gtk.labelType())) {
    const char* t = g_gtk.labelText(widget);
    if (t && *t) text += (text.empty() ? "" : " | ") + std::string(t);
  } else if (g_gtk.isA(widget, g_gtk.containerType())) {
    g_gtk.forall(widget, collectTexts, out);
  }
}

gboolean watch(gpointer) {
  if (g_signal) {
    std::fprintf(stderr, "standin-host: ended by signal %d\n", static_cast<int>(g_signal));
    std::fflush(stderr);
    // The exit status is 128 plus the signal, so SIGTERM (15) gives 143. _exit skips atexit
    // handlers and destructors.
    _exit(128 + g_signal);
  }
  // Keeps the timeout alive, so dialogs are watched as soon as some extension brings GTK in.
  if (!g_gtk.load()) return G_SOURCE_CONTINUE;
  GList* windows = g_gtk.listToplevels();
  std::set<void*> modal;
  for (GList* w = windows; w; w = w->next) {
    void* window = w->data;
    if (!g_gtk.getVisible(window) || !g_gtk.getModal(window)) continue;
    modal.insert(window);
    if (!g_reported.count(window)) {
      std::string text;
      g_gtk.forall(window, collectTexts, &text);
      const char* title = g_gtk.getTitle(window);
      std::fprintf(stderr, "standin-host: modal dialog \"%s\": %s%s\n", title ? title : "", text.c_str(),
                   g_dismiss ? " (dismissed)" : "");
      std::fflush(stderr);
      g_reported.insert(window);
    }
    // Runs on every tick while the dialog stays visible and modal, not only when it is first
    // printed.
    if (g_dismiss) g_gtk.close(window);
  }
  g_list_free(windows);
  // Forget dialogs that are gone (their address may be reused).
  for (auto it = g_reported.begin(); it != g_reported.end();)
    it = modal.count(*it) ? std::next(it) : g_reported.erase(it);
  return G_SOURCE_CONTINUE;
}

// Noted here, acted on by the watch, which also runs inside a dialog's own
// loop where the interpreter's handler never gets its turn; the
// interpreter's handler still runs for the ordinary case.
void onSignal(int signal, siginfo_t* info, void* context) {
  g_signal = signal;
  // A previous handler set to default or ignore is not called, so the process goes on until the
  // watch ends it.
  const struct sigaction& previous = g_previous[signal == SIGINT ? 0 : 1];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
    previous.sa_handler(signal);
  }
}

}  // namespace

void modalWatchStart(bool dismiss) {
  // Dismissal is sticky: once any call asks for it, it stays on.
  g_dismiss = g_dismiss || dismiss;
  if (g_started) return;
  g_started = true;
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(SIGINT, &action, &g_previous[0]);
  sigaction(SIGTERM, &action, &g_previous[1]);
  // The source never removes itself, and it runs only when something iterates the default context.
  g_timeout_add(100, watch, nullptr);
}
