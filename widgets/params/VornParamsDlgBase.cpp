/*
 * Builds the fixed parts of both parameter dialogs from sizers: a top spacer, then for the
 * scrolled form a scrolled window with a vertical and a horizontal scroll bar, and last a panel
 * with the OK/Cancel row. finishForm appends that panel, installs the main sizer, fits the dialog
 * and centres it, so each constructor adds its own rows before calling it. The OK button is bound
 * to the virtual OnOK in each constructor and unbound in the matching destructor.
 */
#include "widgets/params/VornParamsDlgBase.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "widgets/controls/VornScrollBar.h"
#include "widgets/dialogs/DialogButtons.h"

namespace VornholtWidgets {

namespace {

// The panel with the OK/Cancel row, between two spacers.
wxPanel* buttonsPanel(wxWindow* dialog, wxStdDialogButtonSizer*& buttons, wxButton*& ok, wxButton*& cancel)
{
    wxPanel* panel = new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxCLIP_CHILDREN | wxTAB_TRAVERSAL, wxPanelNameStr);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    // Ten-pixel gaps above and below the button row.
    sizer->Add(0, 10, 0, 0, 0);
    buttons = okCancelButtons(panel, &ok, &cancel);
    sizer->Add(buttons, 0, wxALIGN_CENTER, 5);
    sizer->Add(0, 10, 0, 0, 0);
    panel->SetSizer(sizer);
    panel->Layout();
    sizer->Fit(panel);
    return panel;
}

// Ends a form: the buttons panel last, then the sizer set, fitted, centred.
wxPanel* finishForm(wxDialog* dialog, wxBoxSizer* main, wxStdDialogButtonSizer*& buttons, wxButton*& ok,
                    wxButton*& cancel)
{
    wxPanel* panel = buttonsPanel(dialog, buttons, ok, cancel);
    main->Add(panel, 0, wxEXPAND, 5);
    // From here the dialog owns the sizer; before this main is only being built up.
    dialog->SetSizer(main);
    dialog->Layout();
    main->Fit(dialog);
    dialog->Centre(wxBOTH);
    return panel;
}

}  // namespace

VornParamsDlgBase::VornParamsDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    // Index 0 is a 10-pixel gap at the top, so content inserted later at index 1 lands between it
    // and the buttons panel.
    m_mainSizer->Add(0, 10, 0, wxEXPAND, 5);
    m_buttonsPanel = finishForm(this, m_mainSizer, m_sdbSizer, m_sdbSizerOK, m_sdbSizerCancel);
    // The default OnOK only skips, which lets the dialog's own OK handling go on; derived classes
    // override it.
    m_sdbSizerOK->Bind(wxEVT_BUTTON, &VornParamsDlgBase::OnOK, this);
}

VornParamsDlgBase::~VornParamsDlgBase() { m_sdbSizerOK->Unbind(wxEVT_BUTTON, &VornParamsDlgBase::OnOK, this); }

VornParamsScrolledDlgBase::VornParamsScrolledDlgBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    m_mainSizer->Add(0, 10, 0, wxEXPAND, 5);

    wxBoxSizer* content = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    m_scrolledWindow = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL,
                                            wxPanelNameStr);
    // Scrolls 5 pixels per step in both directions.
    m_scrolledWindow->SetScrollRate(5, 5);
    wxBoxSizer* scrolledSizer = new wxBoxSizer(wxVERTICAL);
    // Two equal stretch spacers: an item later placed between them with no stretch of its own sits
    // centred vertically.
    scrolledSizer->Add(0, 0, 1, wxEXPAND, 5);
    scrolledSizer->Add(0, 0, 1, wxEXPAND, 5);
    m_scrolledWindow->SetSizer(scrolledSizer);
    m_scrolledWindow->Layout();
    scrolledSizer->Fit(m_scrolledWindow);
    row->Add(m_scrolledWindow, 1, wxEXPAND | wxALL, 5);
    m_vScrollBar = new VornScrollBar(this, VornScrollBar::Vertical, m_scrolledWindow, true, wxID_ANY,
                                     wxDefaultPosition, wxSize(8, -1), 0, "scrollBar");
    row->Add(m_vScrollBar, 0, wxEXPAND | wxTOP | wxBOTTOM, 1);
    content->Add(row, 1, wxEXPAND, 5);

    wxBoxSizer* barRow = new wxBoxSizer(wxHORIZONTAL);
    barRow->Add(5, 0, 0, 0, 0);
    // Placed after a 5-pixel spacer that lines it up with the scrolled window's 5-pixel border,
    // and before a 15-pixel one.
    m_hScrollBar = new VornScrollBar(this, VornScrollBar::Horizontal, m_scrolledWindow, true, wxID_ANY,
                                     wxDefaultPosition, wxSize(-1, 8), 0, "scrollBar");
    barRow->Add(m_hScrollBar, 5, wxALIGN_BOTTOM, 1);
    barRow->Add(15, 0, 0, 0, 0);
    content->Add(barRow, 0, wxEXPAND, 5);
    m_mainSizer->Add(content, 1, wxEXPAND, 5);

    // The same finishing as the plain form, after the scrolled content row.
    m_buttonsPanel = finishForm(this, m_mainSizer, m_sdbSizer, m_sdbSizerOK, m_sdbSizerCancel);
    m_sdbSizerOK->Bind(wxEVT_BUTTON, &VornParamsScrolledDlgBase::OnOK, this);
}

VornParamsScrolledDlgBase::~VornParamsScrolledDlgBase()
{
    m_sdbSizerOK->Unbind(wxEVT_BUTTON, &VornParamsScrolledDlgBase::OnOK, this);
}

}  // namespace VornholtWidgets
