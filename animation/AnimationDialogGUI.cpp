/*
 * Builds the animation dialog's form in a grid-bag sizer of seven rows, with labels in column 0,
 * fields in column 1 and the fps label and browse button in column 2, followed by a centred
 * Cancel/Start row. Column 1 grows with the dialog and empty cells take no room, so
 * AnimationDialog can hide the resolution and quality rows and refit. Three controls are bound in
 * the constructor to private trampolines that call the virtual handlers, and the destructor
 * unbinds them. On GTK the frame-rate combo box gets a style tweak through symbols looked up at
 * run time.
 */
#include "animation/AnimationDialogGUI.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace {

// Returns wxNullBitmap when the file cannot be loaded, and the caller then gives the button a
// "..." label. The path is relative to the current folder.
wxBitmap browsePicture()
{
    wxLogNull quiet;  // without the picture the button is still there
    wxBitmap picture;
    if (!picture.LoadFile("icons/Browse.png", wxBITMAP_TYPE_PNG)) return wxNullBitmap;
    return picture;
}

// GTK draws a read-only combo box as a text entry that takes no typing but
// still shows its text caret when focused, as if it did. The caret is made
// transparent on that entry; the focus stays visible through the entry's
// frame. GTK is reached as wx loaded it (the project does not build against
// its headers); elsewhere nothing is done.
void hideEntryCaret(wxComboBox* combo)
{
#ifdef __WXGTK__
    // Function types matching the GTK and GObject calls used below, so they can be called without
    // GTK headers.
    typedef void* (*GetChild)(void*);
    typedef void* (*GetContext)(void*);
    typedef void* (*NewProvider)();
    typedef int (*LoadData)(void*, const char*, long, void*);
    typedef void (*AddProvider)(void*, void*, unsigned);
    typedef void (*Unref)(void*);
    // dlsym with RTLD_DEFAULT searches the libraries already loaded into the process and yields
    // null for a symbol it cannot find.
    const auto fn = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
    const auto getChild = reinterpret_cast<GetChild>(fn("gtk_bin_get_child"));
    const auto getContext = reinterpret_cast<GetContext>(fn("gtk_widget_get_style_context"));
    const auto newProvider = reinterpret_cast<NewProvider>(fn("gtk_css_provider_new"));
    const auto loadData = reinterpret_cast<LoadData>(fn("gtk_css_provider_load_from_data"));
    const auto addProvider = reinterpret_cast<AddProvider>(fn("gtk_style_context_add_provider"));
    const auto unref = reinterpret_cast<Unref>(fn("g_object_unref"));
    // Any missing symbol or native handle leaves the caret as it is.
    if (!combo || !combo->GetHandle() || !getChild || !getContext || !newProvider || !loadData || !addProvider ||
        !unref)
        return;
    // The combo box's GTK widget is a bin whose child is the text entry that owns the caret.
    void* entry = getChild(combo->GetHandle());
    if (!entry) return;
    void* provider = newProvider();
    if (!provider) return;
    // Length -1 marks the CSS as a NUL-terminated string, and the error out-parameter is passed as
    // null.
    loadData(provider, "entry { caret-color: transparent; }", -1, nullptr);
    // Above the application's own style (GTK_STYLE_PROVIDER_PRIORITY_APPLICATION).
    addProvider(getContext(entry), provider, 600 + 1);
    unref(provider);  // the style context keeps its own reference
#else
    (void)combo;
#endif
}

}  // namespace

AnimationDialogGUI::AnimationDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                       const wxSize& size, long style)
    : inkwave::ModalDialog(parent, id, title, pos, size, style)
{
    const int labelFlags = wxALIGN_CENTER_VERTICAL | wxALL;
    const int fieldFlags = wxEXPAND | wxALL;

    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    // A 10-pixel spacer above the grid; a second one goes below it.
    column->Add(0, 10, 0, 0, 0);

    m_grid = new wxGridBagSizer(0, 0);
    // Rows and columns may flex both ways, but only the growable ones take extra space.
    m_grid->SetFlexibleDirection(wxBOTH);
    m_grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    // Hidden rows (resolution, quality) take no room.
    m_grid->SetEmptyCellSize(wxSize(0, 0));

    // Row 0: resolution list, size and the viewport button.
    m_resolutionLabel = new wxStaticText(this, wxID_ANY, "Resolution");
    // Unlike the other labels, this one is not centred vertically, so it sits at the top of its
    // cell beside a column of three controls.
    m_grid->Add(m_resolutionLabel, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL, 5);
    // The list, the width-by-height row and the viewport button stack in one sizer, so
    // AnimationDialog can show or hide them as one cell or row by row.
    m_resolutionColumn = new wxBoxSizer(wxVERTICAL);
    m_resolutionChoice = new wxChoice(this, wxID_ANY);
    m_resolutionChoice->SetSelection(0);
    m_resolutionColumn->Add(m_resolutionChoice, 0, wxEXPAND | wxALL, 5);
    m_sizeRow = new wxBoxSizer(wxHORIZONTAL);
    // Width and height fields start 60 pixels wide and share the row's spare space equally.
    m_widthText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(60, -1), wxTE_RIGHT);
    m_sizeRow->Add(m_widthText, 1, wxRIGHT, 5);
    m_xLabel = new wxStaticText(this, wxID_ANY, "X");
    m_sizeRow->Add(m_xLabel, 0, wxALIGN_CENTER_VERTICAL, 5);
    m_heightText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(60, -1), wxTE_RIGHT);
    m_sizeRow->Add(m_heightText, 1, wxLEFT, 5);
    m_resolutionColumn->Add(m_sizeRow, 0, wxEXPAND | wxALL, 5);
    m_viewportButton = new wxButton(this, wxID_ANY, "Get Viewport Size");
    m_resolutionColumn->Add(m_viewportButton, 0, wxEXPAND | wxALL, 5);
    m_grid->Add(m_resolutionColumn, wxGBPosition(0, 1), wxGBSpan(1, 1), fieldFlags, 5);

    // Row 1: quality.
    m_qualityLabel = new wxStaticText(this, wxID_ANY, "Quality");
    m_grid->Add(m_qualityLabel, wxGBPosition(1, 0), wxGBSpan(1, 1), labelFlags, 5);
    m_qualityChoice = new wxChoice(this, wxID_ANY);
    m_qualityChoice->SetSelection(0);
    m_grid->Add(m_qualityChoice, wxGBPosition(1, 1), wxGBSpan(1, 1), fieldFlags, 5);

    // Row 2: frame rate.
    m_frameRateLabel = new wxStaticText(this, wxID_ANY, "Frame rate");
    m_grid->Add(m_frameRateLabel, wxGBPosition(2, 0), wxGBSpan(1, 1), labelFlags, 5);
    const wxString rates[] = {"25", "30", "60"};
    // Read-only: the rate is picked from the three values, not typed.
    m_frameRateCombo = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 3, rates,
                                      wxCB_READONLY);
    hideEntryCaret(m_frameRateCombo);
    m_grid->Add(m_frameRateCombo, wxGBPosition(2, 1), wxGBSpan(1, 1), fieldFlags, 5);
    m_fpsLabel = new wxStaticText(this, wxID_ANY, "fps");
    m_grid->Add(m_fpsLabel, wxGBPosition(2, 2), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxTOP | wxRIGHT | wxBOTTOM,
                5);

    // Row 3: bit rate.
    m_bitrateLabel = new wxStaticText(this, wxID_ANY, "Bitrate");
    m_grid->Add(m_bitrateLabel, wxGBPosition(3, 0), wxGBSpan(1, 1), labelFlags, 5);
    m_bitrateChoice = new wxChoice(this, wxID_ANY);
    m_bitrateChoice->SetSelection(0);
    m_grid->Add(m_bitrateChoice, wxGBPosition(3, 1), wxGBSpan(1, 1), fieldFlags, 5);

    // Rows 4 and 5: scenes.
    m_startSceneLabel = new wxStaticText(this, wxID_ANY, "Start scene");
    m_grid->Add(m_startSceneLabel, wxGBPosition(4, 0), wxGBSpan(1, 1), labelFlags, 5);
    m_startSceneChoice = new wxChoice(this, wxID_ANY);
    m_startSceneChoice->SetSelection(0);
    m_grid->Add(m_startSceneChoice, wxGBPosition(4, 1), wxGBSpan(1, 1), fieldFlags, 5);
    m_endSceneLabel = new wxStaticText(this, wxID_ANY, "End scene");
    m_grid->Add(m_endSceneLabel, wxGBPosition(5, 0), wxGBSpan(1, 1), labelFlags, 5);
    m_endSceneChoice = new wxChoice(this, wxID_ANY);
    m_endSceneChoice->SetSelection(0);
    m_grid->Add(m_endSceneChoice, wxGBPosition(5, 1), wxGBSpan(1, 1), fieldFlags, 5);

    // Row 6: output file.
    m_fileLabel = new wxStaticText(this, wxID_ANY, "Output file");
    m_grid->Add(m_fileLabel, wxGBPosition(6, 0), wxGBSpan(1, 1), labelFlags, 5);
    // Right-aligned, so with the insertion point at the end a long path shows its file name.
    m_fileText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(320, -1), wxTE_RIGHT);
    m_grid->Add(m_fileText, wxGBPosition(6, 1), wxGBSpan(1, 1), fieldFlags, 5);
    m_browseButton = new wxBitmapButton(this, wxID_ANY, browsePicture());
    // Without a picture the button still has a visible label.
    if (!m_browseButton->GetBitmap().IsOk()) m_browseButton->SetLabel("...");
    m_grid->Add(m_browseButton, wxGBPosition(6, 2), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);

    // Only the field column widens when the dialog grows.
    m_grid->AddGrowableCol(1);
    column->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    column->Add(0, 10, 0, 0, 0);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    // wxID_CANCEL and wxID_OK let the dialog's standard button handling end the modal loop with
    // those codes.
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(m_cancelButton, 0, wxALL, 5);
    m_startButton = new wxButton(this, wxID_OK, "Start");
    // Enter presses Start.
    m_startButton->SetDefault();
    buttons->Add(m_startButton, 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);

    // The form is sized to its content and centred before the first show; AnimationDialog refits
    // it after filling the controls.
    SetSizer(column);
    Layout();
    column->Fit(this);
    Centre(wxBOTH);

    // The quality, frame-rate, bitrate and scene controls are not bound; their values are read
    // through updateParams.
    m_resolutionChoice->Bind(wxEVT_CHOICE, &AnimationDialogGUI::onResolutionChoice, this);
    m_viewportButton->Bind(wxEVT_BUTTON, &AnimationDialogGUI::onViewportButton, this);
    m_browseButton->Bind(wxEVT_BUTTON, &AnimationDialogGUI::onBrowseButton, this);
}

AnimationDialogGUI::~AnimationDialogGUI()
{
    // Unbinds the same three pairs that the constructor bound.
    m_resolutionChoice->Unbind(wxEVT_CHOICE, &AnimationDialogGUI::onResolutionChoice, this);
    m_viewportButton->Unbind(wxEVT_BUTTON, &AnimationDialogGUI::onViewportButton, this);
    m_browseButton->Unbind(wxEVT_BUTTON, &AnimationDialogGUI::onBrowseButton, this);
}
