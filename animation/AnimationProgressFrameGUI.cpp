/*
 * Lays out the progress frame as one column: an ellipsized status line, a gauge, a bordered 256 by
 * 256 preview between two separator lines, and a centred Cancel button. The close event and the
 * button are bound to private trampolines that call the virtual OnClose and OnStop, and the
 * destructor unbinds both.
 */
#include "animation/AnimationProgressFrameGUI.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "widgets/controls/VornGauge.h"

AnimationProgressFrameGUI::AnimationProgressFrameGUI(wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame")
{
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    // Fixed width: a long status is cut with an ellipsis instead of resizing the frame.
    m_status = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    column->Add(m_status, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

    // Range 1000, so the gauge counts tenths of a percent, as updateProgress feeds it.
    m_gauge = new VornholtWidgets::VornGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxSize(-1, 24),
                                             wxGA_HORIZONTAL, wxDefaultValidator, "gauge");
    column->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 1);

    m_staticline1 = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    column->Add(m_staticline1, 0, wxEXPAND | wxALL, 5);

    m_preview = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(256, 256),
                                   wxBORDER_SIMPLE);
    column->Add(m_preview, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_staticline2 = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    column->Add(m_staticline2, 0, wxEXPAND | wxALL, 5);

    m_cancel = new wxButton(this, wxID_ANY, "Cancel");
    column->Add(m_cancel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    SetSizeHints(wxSize(500, -1), wxDefaultSize);
    SetSizer(column);
    Layout();
    Centre(wxBOTH);

    // The close box goes to OnClose, which AnimationProgressFrame overrides to hide the frame
    // rather than let it be destroyed.
    Bind(wxEVT_CLOSE_WINDOW, &AnimationProgressFrameGUI::onCloseEvent, this);
    m_cancel->Bind(wxEVT_BUTTON, &AnimationProgressFrameGUI::onStopEvent, this);
}

AnimationProgressFrameGUI::~AnimationProgressFrameGUI()
{
    Unbind(wxEVT_CLOSE_WINDOW, &AnimationProgressFrameGUI::onCloseEvent, this);
    m_cancel->Unbind(wxEVT_BUTTON, &AnimationProgressFrameGUI::onStopEvent, this);
}
