// The toolkit's application object inside the host's process. It has no main
// loop of its own: a repeating 100 ms timer pumps idle processing and pending
// events (deferred CallAfter calls among them) from the host's run loop.
#pragma once

#include <wx/app.h>
#include <wx/timer.h>

class MyApp : public wxApp
{
public:
    MyApp();
    ~MyApp() override;

    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInitGui() override;
    int OnExit() override;
    void OnEventLoopExit(wxEventLoopBase* loop) override;
    void HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const override;
    bool OnExceptionInMainLoop() override;
    // The toolkit also runs these from its own GLib idle source: nothing may
    // escape from them into GLib.
    bool ProcessIdle() override;
    void ProcessPendingEvents() override;

    virtual void OnIdleTimer(wxTimerEvent& event);

    // One pump: idle processing until no handler asks for more, then the
    // pending events once.
    void eventLoopIteration();
    // Stops the pump and handles what is still pending.
    void eventLoopExit();

    wxTimer* m_timer;
};

wxDECLARE_APP(MyApp);

// Registers MyApp as the toolkit's application factory (done at library load).
void register_app_factory();

namespace macutil {
// Makes the process a foreground application; only meaningful on macOS.
void initWXApplication();
}
