// Form of the animation dialog: resolution (list, size, viewport button),
// quality, frame rate, bit rate, start and end scene, output file, and the
// Cancel and Start buttons. The handlers only skip; AnimationDialog fills
// and reads the controls. Modal inside the host-window bracket.
#pragma once

#include "widgets/dialogs/ModalDialog.h"

// Declared only: the controls are held by pointer, and their headers are included by the .cpp.
class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxComboBox;
class wxGridBagSizer;
class wxStaticText;
class wxTextCtrl;

class AnimationDialogGUI : public inkwave::ModalDialog {
public:
    // By default the dialog stays above other windows and clips its children when drawing.
    AnimationDialogGUI(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Render Animation",
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP | wxCLIP_CHILDREN);
    ~AnimationDialogGUI() override;

protected:
    // The default handlers only skip, passing the event on; AnimationDialog overrides all three.
    virtual void OnPredefinedResChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnGetViewportSize(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBrowse(wxCommandEvent& event) { event.Skip(); }

    // The controls are children of the dialog and are destroyed with it; the sizers belong to the
    // sizer tree set on the dialog.
    wxGridBagSizer* m_grid;
    wxStaticText* m_resolutionLabel;
    wxBoxSizer* m_resolutionColumn;
    wxChoice* m_resolutionChoice;
    wxBoxSizer* m_sizeRow;
    wxTextCtrl* m_widthText;
    wxStaticText* m_xLabel;
    wxTextCtrl* m_heightText;
    wxButton* m_viewportButton;
    wxStaticText* m_qualityLabel;
    wxChoice* m_qualityChoice;
    wxStaticText* m_frameRateLabel;
    wxComboBox* m_frameRateCombo;
    wxStaticText* m_fpsLabel;
    wxStaticText* m_bitrateLabel;
    wxChoice* m_bitrateChoice;
    wxStaticText* m_startSceneLabel;
    wxChoice* m_startSceneChoice;
    wxStaticText* m_endSceneLabel;
    wxChoice* m_endSceneChoice;
    wxStaticText* m_fileLabel;
    wxTextCtrl* m_fileText;
    wxBitmapButton* m_browseButton;
    wxButton* m_cancelButton;
    wxButton* m_startButton;

private:
    // Event targets bound in the constructor. Each passes the event to its virtual handler inside
    // inkwave::guarded, tagged with a label naming the control.
    void onResolutionChoice(wxCommandEvent& event)
    {
        inkwave::guarded("animation dialog: resolution", [&] { OnPredefinedResChoice(event); });
    }
    void onViewportButton(wxCommandEvent& event)
    {
        inkwave::guarded("animation dialog: viewport size", [&] { OnGetViewportSize(event); });
    }
    void onBrowseButton(wxCommandEvent& event)
    {
        inkwave::guarded("animation dialog: browse", [&] { OnBrowse(event); });
    }
};
