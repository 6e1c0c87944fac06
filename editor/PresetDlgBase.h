// Form of the preset browser: a scrolled column of tiles, its scroll bar, a
// folder button and Cancel.
#pragma once

#include "editor/ModalDialog.h"
#include "widgets/controls/VornScrollBar.h"

class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxScrolledWindow;

namespace inkwave {

class PresetDlgBase : public ModalDialog
{
public:
    PresetDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    ~PresetDlgBase() override;

protected:
    virtual void OnBrowse(wxCommandEvent& event) { event.Skip(); }

public:
    wxScrolledWindow* m_tileArea;
    wxBoxSizer* m_tileSizer;
    VornholtWidgets::VornScrollBar* m_scrollBar;
    wxBitmapButton* m_browseButton;
    wxButton* m_cancelButton;
};

}  // namespace inkwave
