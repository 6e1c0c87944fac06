#include "widgets/params/FileDescriptorGUI.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "engine/HostApp.h"
#include "foundation/BitmapFilters.h"
#include "widgets/controls/VornGraphicLayout.h"

namespace VornholtWidgets {

FileDescriptorGUI::FileDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                     ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice)
    : StringDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                          typeChoice, false),
      m_browse(nullptr),
      m_clear(nullptr)
{
}

void FileDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                  int row, int col)
{
    StringDescriptorGUI::createGUI(parent, sizer, style, row, col);
    bool readOnly = false;
    nk::get_param("read_only", m_descriptor, readOnly);
    const int fieldHeight = m_textCtrl ? m_textCtrl->GetSize().y : -1;
    // In the grid the buttons fill their cell and sit centred; in a box
    // sizer wxEXPAND already fills the height (and rules out alignment).
    const int flags = wxEXPAND | wxTOP | wxBOTTOM;
    const int gridFlags = flags | wxALIGN_CENTER_VERTICAL | wxRIGHT;

    // The icon is relative to the current folder, the extension's folder;
    // without it the button reads "...".
    const wxString icon = "Icons/paramsPanelBrowse.png";
    wxBitmap bitmap;
    if (wxFileExists(icon)) bitmap.LoadFile(icon, wxBITMAP_TYPE_PNG);
    m_browse = new wxButton(parent, wxID_ANY, bitmap.IsOk() ? wxString() : wxString("..."), wxPoint(0, -100),
                            wxSize(32, -1), wxBU_EXACTFIT, wxDefaultValidator, "button");
    m_browse->SetMaxSize(wxSize(-1, fieldHeight + 1));
    if (bitmap.IsOk()) {
        m_browse->SetBitmap(bitmap);
        m_browse->SetBitmapPosition(wxLEFT);
    }
    if (theme()) {
        theme()->initControl(m_browse);
        // The icon is drawn dark for native panels: in the theme's text
        // colour it reads on the theme's background, as the label "..." did.
        nk::wx::filterBitmapButtonConstantColor(m_browse, theme()->getColor(1));
    }
    // In the grid the buttons follow whatever the string editor placed (its
    // label, a type choice, the choices list, a callback button).
    const int browseColumn = col + m_iColumns;
    if (m_boxSizer)
        m_boxSizer->Add(m_browse, 0, flags, style.m_iBorder);
    else
        sizer->Add(m_browse, wxGBPosition(row, browseColumn), wxGBSpan(1, 1), gridFlags, style.m_iBorder);
    m_browse->Bind(wxEVT_BUTTON, &FileDescriptorGUI::OnBrowseFile, this);
    m_browse->Enable(!readOnly);

    m_clear = new wxButton(parent, wxID_ANY, "X", wxPoint(0, -100), wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator,
                           "button");
    m_clear->SetMaxSize(m_browse->GetMaxSize());
    if (theme()) theme()->initControl(m_clear);
    if (m_boxSizer)
        m_boxSizer->Add(m_clear, 0, flags | wxRIGHT, style.m_iBorder);
    else
        sizer->Add(m_clear, wxGBPosition(row, browseColumn + 1), wxGBSpan(1, 1), gridFlags, style.m_iBorder);
    m_clear->Bind(wxEVT_BUTTON, &FileDescriptorGUI::OnClearFile, this);
    m_clear->Enable(!readOnly);
    // In a box both buttons sit inside the box's own cells.
    if (!m_boxSizer) m_iColumns += 2;
}

void FileDescriptorGUI::set(const std::any& value)
{
    StringDescriptorGUI::set(value);
    // The toolkit puts the caret at the start of a new text, which keeps a
    // long path's folders in sight and cuts off the name that tells files apart.
    if (m_textCtrl) m_textCtrl->SetInsertionPointEnd();
}

void FileDescriptorGUI::OnBrowseFile(wxCommandEvent&)
{
    guarded("file dialog", [this] {
        std::string controlType;
        nk::get_param("control_type", m_descriptor, controlType);
        wxString path;
        if (controlType == "folder") {
            wxDirDialog dialog(nullptr, wxGetTranslation("Select a directory"), wxEmptyString,
                               wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                               "wxDirCtrl");
            if (dialog.ShowModal() != wxID_OK) return;
            path = dialog.GetPath();
        } else {
            std::wstring extensions;
            const wxString wildcard = nk::get_param("extensions", m_descriptor, extensions)
                                          ? wxString(extensions)
                                          : wxGetTranslation("all files (*.*)|*.*");
            // Started in the user's documents, not the working folder (the
            // program's own).
            const wxString folder = wxString::FromUTF8(inkwave::hostApp().documentsFolder().c_str());
            wxFileDialog dialog(m_browse->GetParent(), wxGetTranslation("Select a file"), folder, wxEmptyString,
                                wildcard, wxFD_OPEN, wxDefaultPosition, wxDefaultSize, "filedlg");
            if (dialog.ShowModal() != wxID_OK) return;
            path = dialog.GetPath();
        }
        m_textCtrl->SetValue(path);
        m_textCtrl->SetInsertionPointEnd();
        changed();
    });
}

void FileDescriptorGUI::OnClearFile(wxCommandEvent&)
{
    guarded("clear file", [this] {
        m_textCtrl->SetValue(wxEmptyString);
        changed();
    });
}

}  // namespace VornholtWidgets
