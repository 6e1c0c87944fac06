// Form of the editor window: title strip, command toolbar, preset button,
// effect list, parameter panel, progress and the two update switches. Every
// handler here only skips its event; LayerStackFrame gives them their work.
#pragma once

#include <wx/frame.h>

#include "widgets/controls/VornGauge.h"
#include "widgets/controls/VornScrollBar.h"
#include "widgets/params/VornParamsPanel.h"

class wxAuiToolBar;
class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxGauge;
class wxPanel;
class wxScrolledWindow;
class wxStaticBitmap;
class wxStaticText;
class wxToolBar;
class wxUpdateUIEvent;

namespace inkwave {

// Short name inside inkwave for the parameter panel widget; m_paramsPanel is declared with it.
typedef VornholtWidgets::VornParamsPanel ParamsPanel;

// Ids of the command toolbar.
enum LayerStackCommand {
    // Consecutive ids starting at 1000, one for each toolbar command, so a new command needs a
    // value that none of the others uses.
    ID_NEW_PROJECT = 1000,
    ID_OPEN_PROJECT = 1001,
    ID_SAVE_PROJECT = 1002,
    ID_SAVE_IMAGE = 1003,
    ID_RESOLUTION = 1004,
    ID_ANIMATION = 1005,
    ID_ADD_LAYER = 1006,
    ID_REMOVE_LAYERS = 1007,
    ID_MOVE_LAYER_UP = 1008,
    ID_MOVE_LAYER_DOWN = 1009,
    ID_UPDATE = 1010,
    ID_HELP = 1011,
};

// Lays out the window's widgets and declares one virtual handler for each event. LayerStackFrame
// overrides the handlers and reaches the widgets through the public pointers below.
class LayerStackFrameBase : public wxFrame
{
public:
    LayerStackFrameBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                        const wxSize& size, long style);
    ~LayerStackFrameBase() override;

    // Raw widget pointers, public so that LayerStackFrame can use them directly, for example to
    // clamp m_gauge to its range, to enable m_stopButton, to relabel m_presetButton and to scroll
    // m_effectsList back to the top.
    wxBoxSizer* m_titleStripSizer;
    wxAuiToolBar* m_dragArea;
    wxStaticBitmap* m_titleIcon;
    wxAuiToolBar* m_windowTools;
    wxToolBar* m_toolBar;
    wxButton* m_presetButton;
    wxPanel* m_effectsHeader;
    wxStaticText* m_effectsHeaderText;
    wxScrolledWindow* m_effectsList;
    wxBoxSizer* m_effectsListSizer;
    VornholtWidgets::VornScrollBar* m_effectsScrollBar;
    wxPanel* m_propertiesHeader;
    wxStaticText* m_propertiesHeaderText;
    ParamsPanel* m_paramsPanel;
    wxPanel* m_progressPanel;
    VornholtWidgets::VornGauge* m_gauge;
    wxBitmapButton* m_stopButton;
    wxPanel* m_optionsPanel;
    // Holds the "auto_update" setting, which defaults to on. Its check mark is taken from the
    // stored setting on each UI update, not from the box itself.
    wxCheckBox* m_autoUpdateCheckBox;
    // Holds the "purge_styles" setting, which defaults to off. As with the auto-update box, its
    // check mark follows the stored setting.
    wxCheckBox* m_purgeStylesCheckBox;

protected:
    // Every handler with a body only calls Skip, so the event goes on to the next handler until
    // LayerStackFrame overrides it.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnMouseEnterWindow(wxMouseEvent& event) { event.Skip(); }
    virtual void OnCloseTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMinimizeTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMaximizeTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNewProject(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOpenProject(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveProject(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveImage(wxCommandEvent& event) { event.Skip(); }
    virtual void OnResolution(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAnimation(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddLayer(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRemoveLayers(wxCommandEvent& event) { event.Skip(); }
    // The update-UI handlers have no inline body. LayerStackFrame defines the ones for removing
    // and moving layers, update, help, stop and the two switches, and these enable or check their
    // controls.
    virtual void OnRemoveLayersUpdateUI(wxUpdateUIEvent& event);
    virtual void OnMoveLayerUp(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMoveLayerUpUpdateUI(wxUpdateUIEvent& event);
    virtual void OnMoveLayerDown(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMoveLayerDownUpdateUI(wxUpdateUIEvent& event);
    virtual void OnUpdate(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateUpdateUI(wxUpdateUIEvent& event);
    virtual void OnHelp(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateHelpUI(wxUpdateUIEvent& event);
    virtual void OnPresetButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStopButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStopButtonUpdateUI(wxUpdateUIEvent& event);
    virtual void OnAutoUpdateCheckBox(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAutoUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event);
    virtual void OnPurgeStylesCheckBox(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPurgeStylesCheckBoxUpdateUI(wxUpdateUIEvent& event);

private:
    // Takes a flag, so one private method covers both settings of it.
    void bindEvents(bool bind);
};

}  // namespace inkwave
