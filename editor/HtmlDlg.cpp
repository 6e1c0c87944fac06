/*
 * Builds a modal dialog around an HTML page: the page takes all spare height, an optional checkbox
 * row sits below it, and one button of the caller's id closes it. The dismiss box exists only when
 * asked for, so its accessors check for null. Clicked links are handled here instead of by the
 * page, and only web addresses reach the browser.
 */
#include "editor/HtmlDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

HtmlDlg::HtmlDlg(wxWindow* parent, const wxString& title, const wxString& html, bool showDismiss,
                 const wxPoint& pos, const wxSize& size, long style, const wxString& buttonLabel, int buttonId)
    : inkwave::ModalDialog(parent, wxID_ANY, title, pos, size, style, "dialog"), m_dismissBox(nullptr)
{
    wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);

    wxHtmlWindow* page = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO,
                                          "htmlWindow");
    page->SetPage(html);
    mainSizer->Add(page, 1, wxEXPAND | wxALL, 5);

    if (showDismiss) {
        wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
        // Without showDismiss this stays null, which dismiss() reads as false and setDismiss()
        // ignores.
        m_dismissBox = new wxCheckBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "check");
        m_dismissBox->SetValue(false);
        row->Add(m_dismissBox, 0, 0, 0);
        row->Add(new wxStaticText(this, wxID_ANY, _("Don't show this message again")), 0, 0, 0);
        mainSizer->Add(row, 0, wxALL, 5);
    }

    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, buttonId, buttonLabel, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    mainSizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    // wxID_OK and wxID_CANCEL already end a modal dialog through the standard handling; any other
    // id needs this handler so that ShowModal returns that id.
    if (buttonId != wxID_OK && buttonId != wxID_CANCEL) Bind(wxEVT_BUTTON, &HtmlDlg::OnOkButtonClicked, this);

    buttons->Realize();
    SetSizer(mainSizer);
    Layout();

    Bind(wxEVT_HTML_LINK_CLICKED, &HtmlDlg::OnLinkClicked, this);
}

bool HtmlDlg::dismiss() const { return m_dismissBox && m_dismissBox->GetValue(); }

void HtmlDlg::setDismiss(bool dismiss)
{
    if (m_dismissBox) m_dismissBox->SetValue(dismiss);
}

bool HtmlDlg::isWebLink(const wxString& href)
{
    const wxString lower = href.Strip(wxString::both).Lower();
    return lower.StartsWith("http://") || lower.StartsWith("https://");
}

void HtmlDlg::OnLinkClicked(wxHtmlLinkEvent& event)
{
    // Not skipped: the page never follows a link itself.
    inkwave::guarded("HtmlDlg link", [&] {
        const wxString href = event.GetLinkInfo().GetHref();
        // The stripped address is launched, the same text that passed the test.
        if (isWebLink(href)) wxLaunchDefaultBrowser(href.Strip(wxString::both), 0);
    });
}

void HtmlDlg::OnOkButtonClicked(wxCommandEvent& event)
{
    // The id of the button that was pressed, not the dialog's own.
    if (IsModal()) EndModal(event.GetId());
    event.Skip();
}
