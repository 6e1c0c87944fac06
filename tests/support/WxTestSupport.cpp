#include "support/WxTestSupport.h"

#include <dlfcn.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/translation.h>
#include <wx/window.h>

#ifndef INKWAVE_BINARY_DIR
#define INKWAVE_BINARY_DIR "."
#endif

namespace inkwave_test {

namespace {

bool g_running = false;

// A wx assertion is a bug of the code under test: fail the running test.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

// The GDK calls come from the GTK that wx already loaded, looked up at run
// time so that tests need no GTK headers.
template <class F>
F gdkFunction(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

Display* g_display = nullptr;

// A connection of the fixture's own, for screenshots.
Display* ownDisplay()
{
    if (!g_display) g_display = XOpenDisplay(nullptr);
    return g_display;
}

// A virtual X server of this process's own: ctest runs programs side by side,
// and on a shared display their windows overlap and take each other's clicks.
// The server dies with the process.
pid_t g_ownServer = 0;

void startOwnDisplay()
{
    const char* server = "/usr/bin/Xvfb";
    if (std::getenv("INKWAVE_TEST_SHARED_DISPLAY") || access(server, X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        execl(server, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
              "-extension", "MIT-SHM", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return;
    }
    g_ownServer = pid;
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

void stopOwnDisplay()
{
    if (!g_ownServer) return;
    kill(g_ownServer, SIGTERM);
    waitpid(g_ownServer, nullptr, 0);
    g_ownServer = 0;
}

// The toolkit's user data (its list of recent files, which the file chooser
// adds to, reads and watches) in a folder of this program's and shard's own,
// kept from run to run. In the user's folder, every test process that used
// the file chooser rewrote and reread one list that all the others watch:
// reading it took up to half a window program's time, and such programs
// ended now and then with the toolkit's blocks reported as leaked (from
// g_malloc, no frame past it). Removing the folder as the program ended
// brought those reports back more often: it stays.
void useOwnDataFolder(const char* program)
{
    const char* shard = std::getenv("GTEST_SHARD_INDEX");
    const std::filesystem::path folder = std::filesystem::path(INKWAVE_BINARY_DIR) / "test-data" /
                                         (std::filesystem::path(program).filename().string() + "-" +
                                          (shard ? shard : "all"));
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (!failed) setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

}  // namespace

int runWxTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(failOnAssert);
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing) startOwnDisplay();
    if (!listing) useOwnDataFolder(argv[0]);
    if (std::getenv("DISPLAY") && !listing) {
        wxApp::SetInstance(new wxApp);
        // Started through the counted entry: an extension started in this
        // process later (the host tests) joins this start, where a second
        // wxEntryStart would set up every wx module again over the first.
        g_running = wxInitialize(argc, argv) && wxTheApp->CallOnInit();
    }
    if (!g_running) {
        // Still usable for wx types in tests that need no window.
        wxInitialize();
    }
    // No modal log boxes: messages go to the test's output.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);

    int result = 0;
    if (g_running) {
        // CallAfter, modal dialogs and idle handling expect an active loop.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
        pumpEvents();
    } else {
        result = RUN_ALL_TESTS();
    }
    if (g_running) {
        wxTheApp->OnExit();
        // Whatever the count: an extension started in this process keeps its
        // start for the life of the process, as in the host.
        wxEntryCleanup();
    } else {
        wxUninitialize();
    }
    if (g_display) XCloseDisplay(g_display);
    stopOwnDisplay();
    return result;
}

bool haveDisplay() { return g_running; }

void pumpEvents(int maxRounds)
{
    if (!g_running) return;
    for (int round = 0; round < maxRounds; ++round) {
        bool busy = false;
        for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) busy = true;
        if (wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            busy = true;
        }
        if (wxTheApp->ProcessIdle()) busy = true;
        if (!busy) break;
    }
}

void pumpFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        pumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

bool pumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        pumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

unsigned long xWindowId(wxWindow* window)
{
    if (!window) return 0;
    wxWindow* top = wxGetTopLevelParent(window);
    if (!top) top = window;
    typedef void* (*GetWindow)(void*);
    typedef unsigned long (*GetXid)(void*);
    static const GetWindow getWindow = gdkFunction<GetWindow>("gtk_widget_get_window");
    static const GetXid getXid = gdkFunction<GetXid>("gdk_x11_window_get_xid");
    if (!getWindow || !getXid || !top->GetHandle()) return 0;
    void* gdkWindow = getWindow(top->GetHandle());
    return gdkWindow ? getXid(gdkWindow) : 0;
}

namespace {

// Runs `ask` on GTK's own X connection with X errors trapped (GTK aborts on
// an X error nobody expects); false when there is no such connection.
bool onGtkDisplay(const std::function<bool(Display*)>& ask)
{
    typedef void* (*DefaultDisplay)();
    typedef Display* (*XDisplayOf)(void*);
    typedef void (*Trap)(void*);
    static const DefaultDisplay defaultDisplay = gdkFunction<DefaultDisplay>("gdk_display_get_default");
    static const XDisplayOf xDisplayOf = gdkFunction<XDisplayOf>("gdk_x11_display_get_xdisplay");
    static const Trap trapErrors = gdkFunction<Trap>("gdk_x11_display_error_trap_push");
    static const Trap untrapErrors = gdkFunction<Trap>("gdk_x11_display_error_trap_pop_ignored");
    if (!defaultDisplay || !xDisplayOf || !trapErrors || !untrapErrors) return false;
    void* gdkDisplay = defaultDisplay();
    Display* display = gdkDisplay ? xDisplayOf(gdkDisplay) : nullptr;
    if (!display) return false;
    trapErrors(gdkDisplay);
    const bool answer = ask(display);
    untrapErrors(gdkDisplay);
    return answer;
}

// The 32-bit items of a window's property of `type` (at most `most`), or
// none where the window has no such property.
std::vector<unsigned long> propertyItems(Display* display, unsigned long window, Atom property, Atom type, long most)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        actual == type && format == 32 && data)
        items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return items;
}

bool xViewable(unsigned long id)
{
    // Asked on GTK's own connection: the server sends the map notification
    // before this answer, so once the window is viewable the notification
    // waits in that connection's queue, and the pump hands it to GTK and wx.
    return id && onGtkDisplay([id](Display* display) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, id, &attributes) && attributes.map_state == IsViewable;
    });
}

// After xdotool: a round trip on GTK's connection reads what the server has
// sent so far (xdotool syncs each key it fakes, so its input is among it),
// and the pump hands it to GTK and wx with what their handlers posted. What
// a test judges it still waits for.
void settleInput()
{
    typedef void* (*DefaultDisplay)();
    typedef void (*Sync)(void*);
    static const DefaultDisplay defaultDisplay = gdkFunction<DefaultDisplay>("gdk_display_get_default");
    static const Sync sync = gdkFunction<Sync>("gdk_display_sync");
    if (!g_running) return;
    if (defaultDisplay && sync && defaultDisplay()) sync(defaultDisplay());
    // A courtesy pump on top, for what GTK does on its next frames (sizes,
    // focus rings): no check here depends on it.
    pumpFor(50);
}

}  // namespace

bool isMapped(wxWindow* window)
{
    if (!g_running || !window) return false;
    wxWindow* top = wxGetTopLevelParent(window);
    if (!top) top = window;
    if (!top->IsShown() || !xViewable(xWindowId(top))) return false;
    pumpEvents();
    return true;
}

namespace {

// GTK's top-level windows with this title that are on the screen (a dialog
// closed before may linger), each with its X window.
std::vector<std::pair<void*, unsigned long>> shownToplevels(const std::string& title)
{
    typedef GList* (*ListToplevels)();
    typedef const char* (*GetTitle)(void*);
    typedef void* (*GetWindow)(void*);
    typedef unsigned long (*GetXid)(void*);
    static const ListToplevels listToplevels = gdkFunction<ListToplevels>("gtk_window_list_toplevels");
    static const GetTitle getTitle = gdkFunction<GetTitle>("gtk_window_get_title");
    static const GetWindow getWindow = gdkFunction<GetWindow>("gtk_widget_get_window");
    static const GetXid getXid = gdkFunction<GetXid>("gdk_x11_window_get_xid");
    std::vector<std::pair<void*, unsigned long>> shown;
    if (!g_running || !listToplevels || !getTitle || !getWindow || !getXid) return shown;
    GList* toplevels = listToplevels();
    for (GList* item = toplevels; item; item = item->next) {
        const char* text = getTitle(item->data);
        if (!text || title != text) continue;
        void* gdkWindow = getWindow(item->data);
        const unsigned long id = gdkWindow ? getXid(gdkWindow) : 0;
        if (xViewable(id)) shown.emplace_back(item->data, id);
    }
    g_list_free(toplevels);
    return shown;
}

}  // namespace

unsigned long nativeDialog(const std::string& title)
{
    const std::vector<std::pair<void*, unsigned long>> shown = shownToplevels(title);
    if (shown.empty()) return 0;
    pumpEvents();
    return shown.front().second;
}

bool pressReturnUntilClosed(const std::string& title, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!nativeDialog(title)) return true;
        if (!pressKeys("Return")) return false;
        // An Enter the dialog takes hides it at once; one it ignored leaves
        // it open, and another goes only to the dialog still shown.
        if (pumpUntil([&] { return !nativeDialog(title); }, 10000)) return true;
    }
    return !nativeDialog(title);
}

std::string shownButtonLabel(wxWindow* button)
{
    typedef const char* (*GetLabel)(void*);
    static const GetLabel get = gdkFunction<GetLabel>("gtk_button_get_label");
    if (!button || !get || !button->GetHandle()) return "(none)";
    const char* label = get(button->GetHandle());
    std::string text = label ? label : "";
    text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    return text;
}

std::string nativeFocusedText(const std::string& title)
{
    typedef void* (*GetFocus)(void*);
    typedef unsigned long (*GetType)();
    typedef int (*IsA)(void*, unsigned long);
    typedef const char* (*GetText)(void*);
    static const GetFocus getFocus = gdkFunction<GetFocus>("gtk_window_get_focus");
    static const GetType entryType = gdkFunction<GetType>("gtk_entry_get_type");
    static const IsA isA = gdkFunction<IsA>("g_type_check_instance_is_a");
    static const GetText getText = gdkFunction<GetText>("gtk_entry_get_text");
    if (!getFocus || !entryType || !isA || !getText) return std::string();
    for (const auto& window : shownToplevels(title)) {
        void* focus = getFocus(window.first);
        if (focus && isA(focus, entryType())) {
            const char* entered = getText(focus);
            return entered ? entered : "";
        }
    }
    return std::string();
}

bool focusXWindow(unsigned long id)
{
    if (!id) return false;
    if (!xdotool("windowfocus " + std::to_string(id))) return false;
    // Keys sent before the server moved the focus would go elsewhere. The
    // focus may rest on a window inside it (GTK's own focus window).
    return pumpUntil([id] {
        return onGtkDisplay([id](Display* display) {
            Window focus = 0;
            int revert = 0;
            if (!XGetInputFocus(display, &focus, &revert)) return false;
            for (int depth = 0; focus && focus != PointerRoot && depth < 16; ++depth) {
                if (focus == id) return true;
                Window root = 0, parent = 0, *children = nullptr;
                unsigned count = 0;
                if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return false;
                if (children) XFree(children);
                if (focus == root) return false;
                focus = parent;
            }
            return false;
        });
    });
}

wxSize windowManagerMinimumSize(wxWindow* window)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    const unsigned long id = xWindowId(top);
    wxSize size(0, 0);
    onGtkDisplay([&](Display* display) {
        XSizeHints hints;
        long supplied = 0;
        if (!id || !XGetWMNormalHints(display, id, &hints, &supplied) || !(hints.flags & PMinSize)) return false;
        size = wxSize(hints.min_width, hints.min_height);
        return true;
    });
    return size;
}

bool windowManagerRunning()
{
    // A window manager that follows the EWMH names its check window on the
    // root window and on that window itself; the window goes when it ends.
    // Asked on GTK's connection, whose error trap takes a vanished window.
    return onGtkDisplay([&](Display* display) {
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        const std::vector<unsigned long> named = propertyItems(display, DefaultRootWindow(display), check, XA_WINDOW, 1);
        if (named.size() != 1) return false;
        const std::vector<unsigned long> again = propertyItems(display, named[0], check, XA_WINDOW, 1);
        return again.size() == 1 && again[0] == named[0];
    });
}

bool windowManagerAnswers(int milliseconds)
{
    // Asked about a window of our own that is never shown. A window manager
    // still starting can take the request off the connection into a queue
    // of its own that its event loop looks at only when another event
    // arrives, so the request goes again now and then until it is answered.
    Display* display = ownDisplay();
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const auto ask = [&] {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = probe;
        event.xclient.message_type = request;
        event.xclient.format = 32;
        XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        XFlush(display);
    };
    int checks = 0;
    ask();
    const bool ok = pumpUntil(
        [&] {
            if (propertyItems(display, probe, extents, XA_CARDINAL, 4).size() == 4) return true;
            if (++checks % 20 == 0) ask();
            return false;
        },
        milliseconds);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return ok;
}

bool laidOut(wxWindow* window, int milliseconds)
{
    typedef int (*AllocatedSide)(void*);
    static const AllocatedSide allocatedWidth = gdkFunction<AllocatedSide>("gtk_widget_get_allocated_width");
    static const AllocatedSide allocatedHeight = gdkFunction<AllocatedSide>("gtk_widget_get_allocated_height");
    wxWindow* top = wxGetTopLevelParent(window);
    const unsigned long id = top ? xWindowId(top) : 0;
    if (!id || !allocatedWidth || !allocatedHeight || !top->GetHandle()) return false;
    const bool managed = windowManagerRunning();
    return pumpUntil(
        [&] {
            return onGtkDisplay([&](Display* display) {
                const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
                if (managed && propertyItems(display, id, extents, XA_CARDINAL, 4).size() != 4) return false;
                Window root = None;
                int x = 0, y = 0;
                unsigned width = 0, height = 0, border = 0, depth = 0;
                if (!XGetGeometry(display, id, &root, &x, &y, &width, &height, &border, &depth)) return false;
                return allocatedWidth(top->GetHandle()) == static_cast<int>(width) &&
                       allocatedHeight(top->GetHandle()) == static_cast<int>(height);
            });
        },
        milliseconds);
}

bool waitMapped(wxWindow* window, int milliseconds)
{
    // Nothing to wait for on a window that is not shown at all.
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!top || !top->IsShown()) return false;
    return pumpUntil([window] { return isMapped(window); }, milliseconds);
}

bool moveTo(wxWindow* window, const wxPoint& screen, int milliseconds)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!g_running || !top) return false;
    top->SetPosition(screen);
    const auto placed = [top, screen] {
        const unsigned long id = xWindowId(top);
        wxPoint at(-1, -1);
        onGtkDisplay([&](Display* display) {
            Window child = 0;
            return id && XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &at.x, &at.y, &child);
        });
        return at == screen;
    };
    return pumpUntil(placed, milliseconds);
}

bool resizeTo(wxWindow* window, const wxSize& size, int milliseconds)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!g_running || !top) return false;
    top->SetSize(size);
    const auto sized = [top, size] {
        const unsigned long id = xWindowId(top);
        wxSize onScreen;
        onGtkDisplay([&](Display* display) {
            XWindowAttributes attributes;
            if (!id || !XGetWindowAttributes(display, id, &attributes)) return false;
            onScreen = wxSize(attributes.width, attributes.height);
            return true;
        });
        return onScreen == size && top->GetSize() == size;
    };
    return pumpUntil(sized, milliseconds);
}

bool popupShown(wxWindow* choice)
{
    typedef void (*GetProperty)(void*, const char*, ...);
    static const GetProperty getProperty = gdkFunction<GetProperty>("g_object_get");
    if (!g_running || !choice || !choice->GetHandle() || !getProperty) return false;
    int shown = 0;
    getProperty(choice->GetHandle(), "popup-shown", &shown, static_cast<void*>(nullptr));
    return shown != 0;
}

std::string screenshotFolder()
{
    const std::filesystem::path folder = std::filesystem::path(INKWAVE_BINARY_DIR) / "screenshots";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder.string();
}

int caretInScreenshots(wxWindow* window, const std::string& name, bool expected, int looks,
                       const std::function<int(const wxImage&)>& column, wxImage& last)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int look = 0; expected ? std::chrono::steady_clock::now() < end : look < looks; ++look) {
        const std::string path = screenshot(window, name);
        if (path.empty() || !last.LoadFile(path, wxBITMAP_TYPE_PNG)) {
            ADD_FAILURE() << "no screenshot " << name;
            return -1;
        }
        const int x = column(last);
        if (x >= 0) return x;
        pumpFor(150);  // the next phase of a blink
    }
    return -1;
}

namespace {

// Writes the screen's rectangle at `origin` of `size` (clipped to the
// screen) as the screenshot `name`.
std::string grabScreen(Display* display, const wxPoint& origin, const wxSize& size, const std::string& name)
{
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    const int x0 = std::max(0, origin.x), y0 = std::max(0, origin.y);
    const int w = std::min(screenW, origin.x + size.x) - x0;
    const int h = std::min(screenH, origin.y + size.y) - y0;
    if (w <= 0 || h <= 0) return std::string();
    XSync(display, False);
    XImage* grabbed = XGetImage(display, DefaultRootWindow(display), x0, y0, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!grabbed) return std::string();

    auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const int rs = shiftOf(grabbed->red_mask), gs = shiftOf(grabbed->green_mask), bs = shiftOf(grabbed->blue_mask);
    wxImage image(w, h);
    unsigned char* out = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(grabbed, x, y);
            *out++ = static_cast<unsigned char>((p & grabbed->red_mask) >> rs);
            *out++ = static_cast<unsigned char>((p & grabbed->green_mask) >> gs);
            *out++ = static_cast<unsigned char>((p & grabbed->blue_mask) >> bs);
        }
    XDestroyImage(grabbed);

    const std::string path = (std::filesystem::path(screenshotFolder()) / (name + ".png")).string();
    return image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) ? path : std::string();
}

}  // namespace

std::string screenshot(wxWindow* window, const std::string& name)
{
    Display* display = ownDisplay();
    if (!g_running || !window || !window->IsShownOnScreen() || !display) return std::string();
    waitMapped(window);
    window->Refresh();
    window->Update();
    pumpFor(120);  // a settle before the picture
    // Without a compositor the screen holds exactly what the window painted.
    return grabScreen(display, window->GetScreenPosition(), window->GetSize(), name);
}

std::string screenshotOfXWindow(unsigned long id, const std::string& name)
{
    Display* display = ownDisplay();
    if (!g_running || !id || !display || !xViewable(id)) return std::string();
    pumpFor(120);  // a settle before the picture
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(display, id, &attributes) ||
        !XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::string();
    return grabScreen(display, wxPoint(x, y), wxSize(attributes.width, attributes.height), name);
}

bool xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool movePointer(const wxPoint& screen)
{
    // libXtst comes with xdotool; looked up at run time, as no headers are needed.
    typedef int (*FakeMotion)(Display*, int, int, int, unsigned long);
    static void* const library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    static const FakeMotion fakeMotion =
        library ? reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent")) : nullptr;
    Display* display = ownDisplay();
    if (!g_running || !fakeMotion || !display) return false;
    if (!fakeMotion(display, -1, screen.x, screen.y, 0)) return false;
    XFlush(display);
    return true;
}

bool focusTopLevel(wxWindow* window)
{
    // X refuses the focus to a window that is not mapped yet.
    waitMapped(window);
    return focusXWindow(xWindowId(window));
}

TextsInLanguage::TextsInLanguage(const char* language)
{
    wxTranslations* translations = new wxTranslations;
    translations->SetLanguage(language);
    wxTranslations::Set(translations);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix("Resources");
    m_loaded = translations->AddCatalog("Inkwave");
}

TextsInLanguage::~TextsInLanguage() { wxTranslations::Set(nullptr); }

bool clickCloseBox(wxWindow* window)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    const unsigned long id = xWindowId(top);
    Display* display = ownDisplay();
    if (!id || !display) return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, id, False, NoEventMask, &event) != 0;
    XSync(display, False);
    settleInput();
    return sent;
}

bool clickAt(wxWindow* window, wxPoint point, int button)
{
    if (!window) return false;
    // A click before the window is on the screen lands on what lies below.
    waitMapped(window);
    if (point == wxDefaultPosition) {
        const wxSize size = window->GetClientSize();
        point = wxPoint(size.x / 2, size.y / 2);
    }
    const wxPoint screen = window->ClientToScreen(point);
    const bool ok = xdotool("mousemove --sync " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
                            " click " + std::to_string(button));
    settleInput();
    return ok;
}

bool clickTool(wxToolBar* toolBar, int id)
{
    const int pos = toolBar ? toolBar->GetToolPos(id) : wxNOT_FOUND;
    if (pos == wxNOT_FOUND) return false;
    typedef void* (*NthItem)(void*, int);
    typedef int (*Translate)(void*, void*, int, int, int*, int*);
    typedef int (*Extent)(void*);
    static const NthItem nthItem = gdkFunction<NthItem>("gtk_toolbar_get_nth_item");
    static const Translate translate = gdkFunction<Translate>("gtk_widget_translate_coordinates");
    static const Extent width = gdkFunction<Extent>("gtk_widget_get_allocated_width");
    static const Extent height = gdkFunction<Extent>("gtk_widget_get_allocated_height");
    if (!nthItem || !translate || !width || !height) return false;
    void* item = nthItem(toolBar->GTKGetToolbar(), pos);
    int x = 0, y = 0;
    if (!item || !translate(item, toolBar->GetHandle(), width(item) / 2, height(item) / 2, &x, &y)) return false;
    return clickAt(toolBar, wxPoint(x, y));
}

namespace {

// Single quotes for the shell, with embedded quotes closed and escaped.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

bool typeText(const std::string& text)
{
    const bool ok = xdotool("type --delay 5 -- " + quoted(text));
    settleInput();
    return ok;
}

bool pressKeys(const std::string& keys)
{
    const bool ok = xdotool("key -- " + keys);
    settleInput();
    return ok;
}

void WxTest::SetUp()
{
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(info ? info->name() : "test"), wxPoint(0, 0),
                          wxSize(640, 480));
}

void WxTest::TearDown()
{
    if (m_frame) {
        m_frame->Destroy();
        m_frame = nullptr;
    }
    pumpEvents();
}

void WxTest::showFrame(const wxSize& size)
{
    m_frame->SetSize(wxRect(wxPoint(0, 0), size));
    m_frame->Layout();
    m_frame->Show();
    m_frame->Raise();
    pumpUntil([this] { return m_frame->IsShownOnScreen(); });
    waitMapped(m_frame);
    pumpFor(50);  // a settle: the tests wait for what they judge
}

int runWxTestsInExtensionFolder(int argc, char** argv)
{
    if (chdir(INKWAVE_BINARY_DIR "/extension") != 0) {
        std::fprintf(stderr, "no extension folder in the build\n");
        return 1;
    }
    return runWxTests(argc, argv);
}

}  // namespace inkwave_test
