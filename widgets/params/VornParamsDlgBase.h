#pragma once
// Forms of the two dialogs that host a parameter panel: the plain one (the
// panel goes between a top spacer and the OK/Cancel row) and the scrolled
// one (the panel goes into a scrolled window with two thin scroll bars).

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxPanel;
class wxScrolledWindow;
class wxStdDialogButtonSizer;

namespace VornholtWidgets {

class VornScrollBar;

class VornParamsDlgBase : public wxDialog {
public:
    VornParamsDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE);
    ~VornParamsDlgBase() override;

protected:
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }

    wxBoxSizer* m_mainSizer;
    wxPanel* m_buttonsPanel;
    wxStdDialogButtonSizer* m_sdbSizer;
    wxButton* m_sdbSizerOK;
    wxButton* m_sdbSizerCancel;
};

class VornParamsScrolledDlgBase : public wxDialog {
public:
    VornParamsScrolledDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                              long style = wxDEFAULT_DIALOG_STYLE);
    ~VornParamsScrolledDlgBase() override;

protected:
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }

    wxBoxSizer* m_mainSizer;
    wxScrolledWindow* m_scrolledWindow;
    VornScrollBar* m_vScrollBar;
    VornScrollBar* m_hScrollBar;
    wxPanel* m_buttonsPanel;
    wxStdDialogButtonSizer* m_sdbSizer;
    wxButton* m_sdbSizerOK;
    wxButton* m_sdbSizerCancel;
};

}  // namespace VornholtWidgets
