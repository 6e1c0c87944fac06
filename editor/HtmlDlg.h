// A modal message whose text is an HTML page, with an optional "Don't show
// this message again" box and one button. Links open in the default browser.
#pragma once

#include <wx/html/htmlwin.h>

#include "widgets/dialogs/ModalDialog.h"

class wxCheckBox;

class HtmlDlg : public inkwave::ModalDialog
{
public:
    HtmlDlg(wxWindow* parent, const wxString& title, const wxString& html, bool showDismiss, const wxPoint& pos,
            const wxSize& size, long style, const wxString& buttonLabel, int buttonId);

    // The box's state; false for a dialog made without the box.
    bool dismiss() const;
    // Ignored for a dialog made without the box.
    void setDismiss(bool dismiss);

    // Only web addresses leave the dialog: other schemes (file:, javascript:,
    // a program's own) would let page text start local programs.
    static bool isWebLink(const wxString& href);

protected:
    virtual void OnLinkClicked(wxHtmlLinkEvent& event);
    virtual void OnOkButtonClicked(wxCommandEvent& event);

private:
    wxCheckBox* m_dismissBox;
};
