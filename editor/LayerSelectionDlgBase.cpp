/*
 * Builds the chooser's form as one column (family choice, type choice, description, centred
 * OK/Cancel buttons) and binds both choices to virtual handlers the subclass overrides.
 */
#include "editor/LayerSelectionDlgBase.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace inkwave {

LayerSelectionDlgBase::LayerSelectionDlgBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
    : ModalDialog(parent, id, title, pos, size, style)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    m_familyChoice = new wxChoice(this, wxID_ANY);
    // No bottom border here: with the type choice's top border the gap between the two is 5
    // pixels, not 10.
    top->Add(m_familyChoice, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

    m_typeChoice = new wxChoice(this, wxID_ANY);
    top->Add(m_typeChoice, 0, wxEXPAND | wxALL, 5);

    m_description = new wxStaticText(this, wxID_ANY, _("-"));
    top->Add(m_description, 0, wxEXPAND | wxALL, 5);
    top->Add(0, 10);

    top->Add(okCancelButtons(), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    top->Add(0, 10);

    SetSizer(top);
    Layout();
    Centre(wxBOTH);

    // The destructor unbinds exactly these pairs, so a binding changed here must change there too.
    m_familyChoice->Bind(wxEVT_CHOICE, &LayerSelectionDlgBase::OnFamilyChoice, this);
    m_typeChoice->Bind(wxEVT_CHOICE, &LayerSelectionDlgBase::OnChoice, this);
}

LayerSelectionDlgBase::~LayerSelectionDlgBase()
{
    m_familyChoice->Unbind(wxEVT_CHOICE, &LayerSelectionDlgBase::OnFamilyChoice, this);
    m_typeChoice->Unbind(wxEVT_CHOICE, &LayerSelectionDlgBase::OnChoice, this);
}

}  // namespace inkwave
