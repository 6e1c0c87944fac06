/*
 * Runs the display tests with wx assertions reported as test failures. It starts a wx application
 * only when DISPLAY is set and tests are being run rather than listed. Otherwise it sets the
 * variable that makes each display fixture skip its tests.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

namespace {

// Records a non-fatal failure at wx's own file and line, so the test continues and the report
// points at the assert site.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "wx assertion in " << func.utf8_str().data() << ": "
                                                 << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

}  // namespace

// A GUI application when a display is there; the tests skip themselves otherwise.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(failOnAssert);
    bool gui = false;
    if (std::getenv("DISPLAY") && !::testing::GTEST_FLAG(list_tests)) {
        wxApp::SetInstance(new wxApp);
        // The GUI counts as up only if both wxEntryStart and OnInit succeed.
        gui = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }
    if (!gui) setenv("INKWAVE_NO_GUI", "1", 1);
    const int result = RUN_ALL_TESTS();
    // OnExit and wxEntryCleanup run only when startup succeeded, pairing with wxEntryStart.
    if (gui) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return result;
}
