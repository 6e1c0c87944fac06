// Form of the animation progress window: status line, gauge, preview of the
// last frame and Cancel. The handlers only skip; AnimationProgressFrame
// overrides them.
#pragma once

#include <wx/frame.h>

class wxButton;
class wxStaticBitmap;
class wxStaticLine;
class wxStaticText;

namespace VornholtWidgets {
class VornGauge;
}

class AnimationProgressFrameGUI : public wxFrame {
public:
    AnimationProgressFrameGUI(wxWindow* parent, wxWindowID id, const wxString& title,
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, -1),
                              long style = wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxCLIP_CHILDREN |
                                           wxTAB_TRAVERSAL);
    ~AnimationProgressFrameGUI() override;

protected:
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnStop(wxCommandEvent& event) { event.Skip(); }

    wxStaticText* m_status;
    VornholtWidgets::VornGauge* m_gauge;
    wxStaticLine* m_staticline1;
    wxStaticBitmap* m_preview;
    wxStaticLine* m_staticline2;
    wxButton* m_cancel;

private:
    void onCloseEvent(wxCloseEvent& event) { OnClose(event); }
    void onStopEvent(wxCommandEvent& event) { OnStop(event); }
};
