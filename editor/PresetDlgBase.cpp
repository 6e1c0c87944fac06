/*
 * Builds the browser's layout: the tiles and their scroll bar between two lines, then the folder
 * button and Cancel. The folder button's click and the tile canvas's list-box event go to two
 * virtual handlers that only skip here, so a subclass decides what they do.
 */
#include "editor/PresetDlgBase.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "widgets/dialogs/DialogButtons.h"

namespace inkwave {

PresetDlgBase::PresetDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : ModalDialog(parent, id, title, pos, size, style)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxEXPAND | wxALL,
             5);

    wxBoxSizer* middle = new wxBoxSizer(wxHORIZONTAL);
    m_tileArea = new PresetTileCanvas(this, wxID_ANY);
    middle->Add(m_tileArea, 1, wxEXPAND | wxALL, 5);
    m_scrollBar = new VornholtWidgets::VornScrollBar(this, VornholtWidgets::VornScrollBar::Vertical, m_tileArea, true,
                                                     wxID_ANY, wxDefaultPosition, wxSize(8, -1), 0, "scrollBar");
    middle->Add(m_scrollBar, 0, wxEXPAND | wxALL, 1);
    top->Add(middle, 1, wxEXPAND | wxALL, 5);

    top->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxEXPAND | wxALL,
             1);

    wxBoxSizer* bottom = new wxBoxSizer(wxHORIZONTAL);
    wxBitmap browse;
    {
        // A missing or unreadable icon logs nothing; the button is then made with an empty bitmap.
        wxLogNull quiet;
        browse.LoadFile("icons/Browse.png", wxBITMAP_TYPE_ANY);
    }
    m_browseButton = new wxBitmapButton(this, wxID_ANY, browse);
    m_browseButton->SetToolTip(_("Change preset folder"));
    bottom->Add(m_browseButton, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 3);
    // With the id wxID_CANCEL, the toolkit's Escape handling presses this button and ends the
    // dialog as cancelled.
    m_cancelButton = VornholtWidgets::labelledButton(this, wxID_CANCEL, _("Cancel"));
    bottom->Add(m_cancelButton, 1, wxEXPAND | wxALL, 3);
    top->Add(bottom, 0, wxEXPAND | wxALL, 5);

    SetSizer(top);
    Layout();
    // The dialog is fitted to its sizer's minimum, to which the tile canvas's best size
    // contributes.
    top->Fit(this);
    Centre(wxBOTH);
    m_browseButton->Bind(wxEVT_BUTTON, &PresetDlgBase::OnBrowse, this);
    m_tileArea->Bind(wxEVT_LISTBOX, &PresetDlgBase::OnTileChosen, this);
}

PresetDlgBase::~PresetDlgBase()
{
    m_browseButton->Unbind(wxEVT_BUTTON, &PresetDlgBase::OnBrowse, this);
    m_tileArea->Unbind(wxEVT_LISTBOX, &PresetDlgBase::OnTileChosen, this);
}

}  // namespace inkwave
