#pragma once
// Shared fixture of the test programs that open real wx windows (under Xvfb):
// one wx application per program started without wxIMPLEMENT_APP, event
// pumping that also turns the GLib main loop (GTK paints and wx timers live
// there), PNG screenshots into the build folder, real X input through
// xdotool, and a wx assert handler that fails the running test.
//
// A program's main is just:
//     int main(int argc, char** argv) { return inkwave_test::runWxTests(argc, argv); }
// Each program starts a virtual X server of its own (Xvfb, when installed;
// INKWAVE_TEST_SHARED_DISPLAY=1 keeps $DISPLAY instead): ctest runs programs
// side by side, and on one display their windows would overlap and take each
// other's clicks. Without any display the application is not started and
// WxTest-based tests skip themselves; tests that need no window run either way.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/frame.h>
#include <wx/gdicmn.h>

class wxImage;
class wxToolBar;
class wxWindow;

namespace inkwave_test {

// Initialises GoogleTest, installs the assert handler and a stderr log, starts
// the wx application when there is a display (not while tests are listed),
// runs every test and shuts wx down again.
int runWxTests(int argc, char** argv);
// The same from the build's extension folder, where the windows open their
// icons by relative path as in the host; 1 when the build has none.
int runWxTestsInExtensionFolder(int argc, char** argv);

// True when the wx application is running (a display was there).
bool haveDisplay();

// Handles what is pending: GLib sources (paints, timers, X events), wx pending
// events and idle handlers, until nothing is left or `maxRounds` passed.
void pumpEvents(int maxRounds = 50);
// Pumps for at least `milliseconds`: a settle (before a screenshot) or a
// pause before a check that nothing happened, never a wait for something
// that must happen (pumpUntil waits for that).
void pumpFor(int milliseconds);
// Pumps until `done` answers true; answers `done()`. The time is a watchdog
// against a hang only, far beyond what a loaded machine takes.
bool pumpUntil(const std::function<bool()>& done, int milliseconds = 60000);

// The X window id under a wx window (from its GTK widget's GDK window; for a
// child without a window of its own that is the id of the window it draws in).
unsigned long xWindowId(wxWindow* window);

// True once the top-level window of `window` is on the X screen and GTK and
// wx have handled its map notification (pumped here): X input sent now
// reaches it, and hiding it now is final (wx shows a window again when a
// map notification comes after it was hidden).
bool isMapped(wxWindow* window);
// Pumps until isMapped(window) (the time is a watchdog against a hang);
// answers isMapped.
bool waitMapped(wxWindow* window, int milliseconds = 60000);

// Moves the top-level of `window` to a screen point and pumps until the X
// server has it there (clicks computed before that land beside it); false
// when it is not there within the watchdog.
bool moveTo(wxWindow* window, const wxPoint& screen, int milliseconds = 60000);
// Sizes the top-level of `window` and pumps until the X server and wx both
// have that size; false when they do not within the watchdog.
bool resizeTo(wxWindow* window, const wxSize& size, int milliseconds = 60000);
// Waits until the window's top-level is laid out at the size the server
// gives it, and framed by the window manager where one runs: one can still
// move or size a window it is framing, and with it what the window shows.
bool laidOut(wxWindow* window, int milliseconds = 60000);
// True while the pop-up list of a choice (a GTK combo box) is on the screen.
bool popupShown(wxWindow* choice);

// Writes what the screen shows of the window as "<build>/screenshots/<name>.png"
// (after a pump, so the window has painted) and answers the path, or an empty
// text when the window is not on screen or the picture could not be taken.
std::string screenshot(wxWindow* window, const std::string& name);
// The same of an X window that wx does not know (a dialog GTK shows itself).
std::string screenshotOfXWindow(unsigned long id, const std::string& name);
// The folder the screenshots go to (made on first use).
std::string screenshotFolder();
// The caret's column that `column` finds in screenshots of `window` named
// `name`, or -1 when none shows one: screenshots are taken until one does (a
// watchdog of a minute) when a caret is `expected`, else `looks` of them over
// more than a blink. The last screenshot stays in `last`.
int caretInScreenshots(wxWindow* window, const std::string& name, bool expected, int looks,
                       const std::function<int(const wxImage&)>& column, wxImage& last);

// Runs `xdotool <arguments>` and waits for it; true when it exited with 0.
bool xdotool(const std::string& arguments);
// Moves the real pointer to a screen point through the X test extension, as
// xdotool does, but without a process a move: the moves of a drag come as
// fast as the test sends them, however loaded the machine.
bool movePointer(const wxPoint& screen);
// Gives X input focus to the top-level window of `window` (no window manager
// under Xvfb does that for us).
bool focusTopLevel(wxWindow* window);
// The X window of a dialog that GTK shows itself, outside wx's window list
// (message boxes, file dialogs), found by its title once it is on the
// screen; 0 while there is none.
unsigned long nativeDialog(const std::string& title);
// Presses Return in the dialog GTK shows itself with this title until it
// closes: GTK's file dialog ignores an Enter that comes while it still looks
// a typed name up. False when it is still shown after `milliseconds`.
bool pressReturnUntilClosed(const std::string& title, int milliseconds = 60000);
// The text of the entry that has the keyboard focus in the dialog GTK shows
// itself with this title (a file dialog's name or location field); empty
// when no entry there has the focus.
std::string nativeFocusedText(const std::string& title);
// What GTK shows on a button, without its mnemonic: a button GTK counts as
// stock shows GTK's own text, whatever label wx was given; "(none)" where
// the button has no GTK widget.
std::string shownButtonLabel(wxWindow* button);
// Gives X input focus to an X window and pumps until the server has moved it.
bool focusXWindow(unsigned long id);
// The smallest size the window's top-level asks a window manager for
// (WM_NORMAL_HINTS); 0 x 0 when it asks for none.
wxSize windowManagerMinimumSize(wxWindow* window);
// Whether a window manager is running on the display (its EWMH check window).
bool windowManagerRunning();
// Whether the running window manager answers a request for a window's frame
// extents within `milliseconds`: its event loop runs, so what a window asks
// it from now on is answered.
bool windowManagerAnswers(int milliseconds = 60000);
// Clicks the close box of the window's top-level as a window manager does
// (there is none under Xvfb): the WM_DELETE_WINDOW message of the
// WM_PROTOCOLS the window takes part in, which GTK turns into its delete
// event and wx into a close event.
bool clickCloseBox(wxWindow* window);
// Moves the real pointer to a point of the window (client coordinates; the
// centre by default) and clicks the button (1 left, 3 right).
bool clickAt(wxWindow* window, wxPoint point = wxDefaultPosition, int button = 1);
// Clicks the tool `id` of a toolbar where it is drawn (GTK gives wx no
// rectangle of a tool: the tool's widget is asked for it).
bool clickTool(wxToolBar* toolBar, int id);
// Types text or presses keys (xdotool key names: "Return", "Tab", "ctrl+a")
// into the window that has the X focus.
bool typeText(const std::string& text);
bool pressKeys(const std::string& keys);

// The product's texts in another language for its lifetime: the catalogue
// of the build's extension folder (the current folder of the programs run
// there); back to the untranslated texts after.
class TextsInLanguage {
public:
    explicit TextsInLanguage(const char* language);
    ~TextsInLanguage();
    TextsInLanguage(const TextsInLanguage&) = delete;
    TextsInLanguage& operator=(const TextsInLanguage&) = delete;
    // False when the catalogue could not be loaded.
    bool loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

// A test with a top-level frame placed at the screen's top left (there is no
// window manager to place it). Skips itself without a display. The frame is
// destroyed after the test.
class WxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows the frame at (0, 0) with the size, lays it out and pumps.
    void showFrame(const wxSize& size = wxSize(640, 480));

    wxFrame* m_frame = nullptr;
};

}  // namespace inkwave_test
