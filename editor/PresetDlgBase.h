// Form of the preset browser: the scrolled tiles, their scroll bar, a folder
// button and Cancel.
#pragma once

#include "editor/PresetTileCanvas.h"
#include "widgets/controls/VornScrollBar.h"
#include "widgets/dialogs/ModalDialog.h"

class wxBitmapButton;
class wxButton;

namespace inkwave {

class PresetDlgBase : public ModalDialog
{
public:
    PresetDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    ~PresetDlgBase() override;

protected:
    virtual void OnBrowse(wxCommandEvent& event) { event.Skip(); }
    virtual void OnTileChosen(wxCommandEvent& event) { event.Skip(); }

public:
    PresetTileCanvas* m_tileArea;
    VornholtWidgets::VornScrollBar* m_scrollBar;
    wxBitmapButton* m_browseButton;
    wxButton* m_cancelButton;
};

}  // namespace inkwave
