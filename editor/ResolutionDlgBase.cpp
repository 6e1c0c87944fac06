/*
 * Builds the resolution dialog's form and connects its controls to the virtual handlers that the
 * derived dialog overrides. A two-row grid holds a label, a right-aligned field and a unit for
 * width and for height. Below it, the constrain box, the viewport box, a wrapped note and the
 * OK/Cancel row stack in one column, and the dialog is sized to fit its contents. The destructor
 * removes every binding the constructor made.
 */
#include "editor/ResolutionDlgBase.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace inkwave {

ResolutionDlgBase::ResolutionDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : ModalDialog(parent, id, title, pos, size, style)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    // The grid has no gaps between cells; the 5-pixel borders on each item space them instead.
    wxGridBagSizer* grid = new wxGridBagSizer(0, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Width")), wxGBPosition(0, 0), wxGBSpan(1, 1),
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_widthText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    grid->Add(m_widthText, wxGBPosition(0, 1), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // There is no left border here, so the unit sits right after the field's own 5-pixel right
    // border.
    grid->Add(new wxStaticText(this, wxID_ANY, _("px")), wxGBPosition(0, 2), wxGBSpan(1, 1),
              wxALIGN_CENTER_VERTICAL | wxTOP | wxRIGHT | wxBOTTOM, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Height")), wxGBPosition(1, 0), wxGBSpan(1, 1),
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_heightText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    grid->Add(m_heightText, wxGBPosition(1, 1), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, _("px")), wxGBPosition(1, 2), wxGBSpan(1, 1),
              wxALIGN_CENTER_VERTICAL | wxTOP | wxRIGHT | wxBOTTOM, 5);
    top->Add(grid, 1, wxEXPAND | wxALL, 5);

    m_constrainCheckBox = new wxCheckBox(this, wxID_ANY, _("Constrain proportions"));
    // Hidden, so the sizer gives it no room; its value is still set and read by the derived
    // dialog.
    m_constrainCheckBox->Hide();
    top->Add(m_constrainCheckBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_useViewportCheckBox = new wxCheckBox(this, wxID_ANY, _("Use viewport"));
    top->Add(m_useViewportCheckBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    wxStaticText* note =
        new wxStaticText(this, wxID_ANY, _("NOTE: height will be resized in order to match viewport aspect ratio"));
    // Wrapped at 200 pixels so that the long note does not widen the dialog.
    note->Wrap(200);
    top->Add(note, 0, wxALL, 5);
    top->Add(0, 10);

    top->Add(okCancelButtons(), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    SetSizer(top);
    Layout();
    // Fit sizes the dialog to the sizer's minimum, and then Centre centres it.
    top->Fit(this);
    Centre(wxBOTH);

    // Pointers to virtual members dispatch virtually, so these bindings reach ResolutionDlg's
    // overrides. The binding comes last, after every control exists.
    m_widthText->Bind(wxEVT_TEXT, &ResolutionDlgBase::OnWidthText, this);
    m_widthText->Bind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnWidthUpdateUI, this);
    m_heightText->Bind(wxEVT_TEXT, &ResolutionDlgBase::OnHeightText, this);
    m_heightText->Bind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnHeightUpdateUI, this);
    m_constrainCheckBox->Bind(wxEVT_CHECKBOX, &ResolutionDlgBase::OnConstrainProportions, this);
    m_constrainCheckBox->Bind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnConstrainProportionsUpdateUI, this);
    m_useViewportCheckBox->Bind(wxEVT_CHECKBOX, &ResolutionDlgBase::OnUseViewport, this);
}

ResolutionDlgBase::~ResolutionDlgBase()
{
    // Each Unbind matches a Bind above exactly in event type, method and handler. It runs while
    // the child controls still exist, before the window base destroys them.
    m_widthText->Unbind(wxEVT_TEXT, &ResolutionDlgBase::OnWidthText, this);
    m_widthText->Unbind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnWidthUpdateUI, this);
    m_heightText->Unbind(wxEVT_TEXT, &ResolutionDlgBase::OnHeightText, this);
    m_heightText->Unbind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnHeightUpdateUI, this);
    m_constrainCheckBox->Unbind(wxEVT_CHECKBOX, &ResolutionDlgBase::OnConstrainProportions, this);
    m_constrainCheckBox->Unbind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnConstrainProportionsUpdateUI, this);
    m_useViewportCheckBox->Unbind(wxEVT_CHECKBOX, &ResolutionDlgBase::OnUseViewport, this);
}

}  // namespace inkwave
