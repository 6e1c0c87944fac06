#include "host/MyApp.h"

#include "widgets/dialogs/HandlerGuard.h"

#include <wx/evtloop.h>
#include <wx/socket.h>

#include <exception>

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace {

// Makes no event loop active for the life of the object, and restores the
// previous one on every path out.
class no_active_loop_t
{
public:
    no_active_loop_t() : m_loop(wxEventLoopBase::GetActive()) { wxEventLoopBase::SetActive(nullptr); }
    ~no_active_loop_t() { wxEventLoopBase::SetActive(m_loop); }

private:
    wxEventLoopBase* m_loop;
};

}  // namespace

void register_app_factory()
{
    // wxIMPLEMENT_APP_NO_MAIN registers the factory through a static object;
    // this keeps the object file linked into the extension.
}

MyApp::MyApp() : m_timer(nullptr)
{
    m_timer = new wxTimer(this, wxID_ANY);
    Bind(wxEVT_TIMER, &MyApp::OnIdleTimer, this, wxID_ANY);
    m_timer->Start(100, wxTIMER_CONTINUOUS);
}

MyApp::~MyApp() = default;

bool MyApp::Initialize(int& argc, wxChar** argv)
{
    wxSocketBase::Initialize();
    return wxApp::Initialize(argc, argv);
}

bool MyApp::OnInitGui()
{
    return wxApp::OnInitGui();
}

int MyApp::OnExit()
{
    return wxApp::OnExit();
}

void MyApp::OnEventLoopExit(wxEventLoopBase*) {}

void MyApp::HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const
{
    wxApp::HandleEvent(handler, func, event);
}

bool MyApp::OnExceptionInMainLoop()
{
    // Called inside the toolkit's catch of a handler's exception, possibly
    // under a GTK callback: rethrowing would end in abort, so the exception is
    // logged here and the event loop goes on.
    inkwave::logHandlerException("Error in a window event");
    return true;
}

bool MyApp::ProcessIdle()
{
    try {
        return wxApp::ProcessIdle();
    } catch (...) {
        inkwave::logHandlerException("Error in a window event");
    }
    return false;
}

void MyApp::ProcessPendingEvents()
{
    try {
        wxApp::ProcessPendingEvents();
    } catch (...) {
        inkwave::logHandlerException("Error in a window event");
    }
}

void MyApp::OnIdleTimer(wxTimerEvent&)
{
    // The timer fires from the host's GLib loop: nothing may escape into it.
    try {
        eventLoopIteration();
    } catch (...) {
        inkwave::logHandlerException("Error in a window event");
    }
}

void MyApp::eventLoopIteration()
{
    no_active_loop_t no_loop;
    while (!Pending()) {
        if (!ProcessIdle())
            break;
    }
    ProcessPendingEvents();
    Dispatch();
}

void MyApp::eventLoopExit()
{
    if (m_timer)
        m_timer->Stop();
    no_active_loop_t no_loop;
    for (;;) {
        const bool had_pending = HasPendingEvents();
        if (had_pending)
            ProcessPendingEvents();
        if (Pending()) {
            Dispatch();
            continue;
        }
        if (!had_pending)
            break;
    }
}

namespace macutil {
void initWXApplication() {}
}  // namespace macutil
