#include "host/MyApp.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <wx/init.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace {

// Runs the default GLib context as the host's run loop does, until `done`
// answers true or the watchdog's time (far beyond any load) is up.
bool pump_until(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        // Bounded, as a host's run loop turn is.
        for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        if (done())
            return true;
        g_usleep(2000);
    }
    return done();
}

}  // namespace

TEST(MyApp, PumpsDeferredCallsFromTheHostLoopAndDrainsThemAtExit)
{
    wxInitialize();
    MyApp* app = dynamic_cast<MyApp*>(wxTheApp);
    if (!app)
        GTEST_SKIP() << "the toolkit needs a display";
    ASSERT_NE(app->m_timer, nullptr);
    // An earlier shut-down in this process may have stopped the pump.
    if (!app->m_timer->IsRunning())
        app->m_timer->Start(100);

    bool ran = false;
    app->CallAfter([&] { ran = true; });
    EXPECT_TRUE(pump_until([&] { return ran; }, 60000));

    // An exception in a handler stays inside the pump; later calls still run.
    bool after_error = false;
    app->CallAfter([] { throw std::runtime_error("a failing window handler"); });
    app->CallAfter([&] { after_error = true; });
    EXPECT_TRUE(pump_until([&] { return after_error; }, 60000));

    // At exit, a call posted by a pending call is handled before it returns.
    int count = 0;
    app->CallAfter([&] {
        ++count;
        app->CallAfter([&] { ++count; });
    });
    app->eventLoopExit();
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(app->m_timer->IsRunning());

    // The pump timer is stopped; restart it for whatever runs next.
    app->m_timer->Start(100);
}
