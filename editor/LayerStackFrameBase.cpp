/*
 * Builds the widgets of the layer-stack editor window and connects its events. The constructor
 * fills one vertical sizer from top to bottom: a title strip with the window buttons, a command
 * toolbar built from a table, the preset button, the effect list with its own scroll bar, a
 * captioned parameters panel, a progress gauge with a stop button, and two update checkboxes. It
 * then sizes the window to that content, centres it and binds the handlers. bindEvents takes a
 * single flag, so the destructor unbinds exactly the set the constructor bound. The update-UI
 * handlers defined here only skip their event; the subclass overrides decide the state of the
 * controls.
 */
#include "editor/LayerStackFrameBase.h"

#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>


namespace inkwave {

namespace {

// A missing icon leaves the bitmap invalid; the window is built all the same.
wxBitmap icon(const char* path)
{
    // wxLogNull silences wxWidgets' log messages while `quiet` lives, so a missing or unreadable
    // icon file raises no error message. The returned bitmap then reports IsOk() false.
    wxLogNull quiet;
    wxBitmap bitmap;
    // A relative path is resolved against the current working directory. A PNG loads only if a PNG
    // image handler has been registered with wxWidgets; otherwise the result is the same invalid
    // bitmap as for a missing file.
    bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    return bitmap;
}

// One command button of the toolbar: the command id it sends, its label, its icon path and its
// tooltip.
struct ToolEntry
{
    int id;
    const char* label;
    const char* icon;
    const char* tooltip;
};

// The order of the entries is the left-to-right order of the toolbar buttons. wxTRANSLATE only
// marks the strings for extraction and keeps them in English, so they are translated later, when
// the buttons are created.
const ToolEntry kTools[] = {
    {ID_NEW_PROJECT, wxTRANSLATE("New"), "icons/newProject.png", wxTRANSLATE("New project")},
    {ID_OPEN_PROJECT, wxTRANSLATE("Load"), "icons/openProject.png", wxTRANSLATE("Open project")},
    {ID_SAVE_PROJECT, wxTRANSLATE("Save"), "icons/saveProject.png", wxTRANSLATE("Save project")},
    {ID_SAVE_IMAGE, wxTRANSLATE("Save Image"), "icons/saveImage.png", wxTRANSLATE("Save image")},
    {ID_RESOLUTION, wxTRANSLATE("Resolution"), "icons/resolution.png", wxTRANSLATE("Change resolution")},
    {ID_ANIMATION, wxTRANSLATE("Animation"), "icons/animation.png", wxTRANSLATE("Create animation")},
    {ID_ADD_LAYER, wxTRANSLATE("Add"), "icons/addLayer.png", wxTRANSLATE("Add effect")},
    {ID_REMOVE_LAYERS, wxTRANSLATE("Remove"), "icons/removeLayers.png", wxTRANSLATE("Remove effect")},
    {ID_MOVE_LAYER_UP, wxTRANSLATE("Move Up"), "icons/moveLayerUp.png", wxTRANSLATE("Move selected effect up")},
    {ID_MOVE_LAYER_DOWN, wxTRANSLATE("Move Down"), "icons/moveLayerDown.png",
     wxTRANSLATE("Move selected effect down")},
    {ID_UPDATE, wxTRANSLATE("Update"), "icons/update.png", wxTRANSLATE("Update")},
    {ID_HELP, wxTRANSLATE("Help"), "icons/help.png", wxTRANSLATE("Open online documentation")},
};

// A caption over a part of the window: it takes no keys, so Tab passes it by
// rather than stopping on a panel that cannot show that it has the focus.
class CaptionPanel : public wxPanel
{
public:
    CaptionPanel(wxWindow* parent, long style) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style)
    {
        // m_container is wxPanel's focus helper. With self focus disabled, the panel does not
        // accept the focus itself, even though wxTAB_TRAVERSAL is set and its only child, a static
        // text, takes none.
        m_container.DisableSelfFocus();
    }
};

// Returns a bordered caption panel with centred text. The label is passed out through `label` so
// the caller can change the caption later; the properties header, for example, starts empty.
wxPanel* header(wxWindow* parent, const wxString& text, wxStaticText*& label)
{
    wxPanel* panel = new CaptionPanel(parent, wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    label = new wxStaticText(panel, wxID_ANY, text);
    // A width of -1 turns wrapping off, so the caption stays on one line.
    label->Wrap(-1);
    sizer->Add(label, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
    panel->SetSizer(sizer);
    panel->Layout();
    // Fitting the panel to its label gives the top sizer a real minimum height for the caption
    // row.
    sizer->Fit(panel);
    return panel;
}

}  // namespace

LayerStackFrameBase::LayerStackFrameBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame")
{
    // The window gets no minimum or maximum size here; its size comes from the sizer fit at the
    // end of the constructor.
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    // These flags make the frame receive idle and update-UI events even when the application
    // restricts those events to windows that ask for them. Without them, the update-UI handlers
    // bound in bindEvents could stop running.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE | wxWS_EX_PROCESS_UI_UPDATES);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    // Title strip.
    m_titleStripSizer = new wxBoxSizer(wxHORIZONTAL);
    // The toolbar holds only the 16×16 title icon. It is added with proportion 1, so it takes all
    // the width of the strip left of the window buttons.
    m_dragArea = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    m_titleIcon = new wxStaticBitmap(m_dragArea, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(16, 16), 0);
    m_dragArea->AddControl(m_titleIcon, wxEmptyString);
    m_dragArea->Realize();
    m_titleStripSizer->Add(m_dragArea, 1, wxEXPAND, 5);
    m_windowTools = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    // The window buttons use the stock ids wxID_CLOSE, wxID_ICONIZE_FRAME and wxID_MAXIMIZE_FRAME.
    // A tool click is a wxEVT_TOOL, which is the same event type as wxEVT_MENU. It propagates up
    // to the frame, where bindEvents maps these ids to OnCloseTool, OnMinimizeTool and
    // OnMaximizeTool.
    m_windowTools->AddTool(wxID_CLOSE, "tool", icon("icons/close.png"), wxNullBitmap, wxITEM_NORMAL, wxEmptyString,
                           wxEmptyString, nullptr);
    m_windowTools->AddTool(wxID_ICONIZE_FRAME, "tool", icon("icons/minimize.png"), wxNullBitmap, wxITEM_NORMAL,
                           wxEmptyString, wxEmptyString, nullptr);
    m_windowTools->AddTool(wxID_MAXIMIZE_FRAME, "tool", icon("icons/maximize.png"), wxNullBitmap, wxITEM_NORMAL,
                           wxEmptyString, wxEmptyString, nullptr);
    m_windowTools->Realize();
    m_titleStripSizer->Add(m_windowTools, 0, wxEXPAND, 5);
    // The title strip works with the mouse only, as a caption does: Tab
    // passes it by instead of stopping where nothing can show the focus.
    m_dragArea->DisableFocusFromKeyboard();
    m_windowTools->DisableFocusFromKeyboard();
    top->Add(m_titleStripSizer, 0, wxEXPAND, 5);

    // Commands.
    m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT,
                              "toolbar");
    // wxGetTranslation looks up each marked string at run time, so the toolbar follows the locale
    // that is active when the window is built.
    for (const ToolEntry& t : kTools)
        m_toolBar->AddTool(t.id, wxGetTranslation(t.label), icon(t.icon), wxNullBitmap, wxITEM_NORMAL,
                           wxGetTranslation(t.tooltip), wxEmptyString);
    m_toolBar->Realize();
    top->Add(m_toolBar, 0, wxEXPAND, 5);

    m_presetButton = new wxButton(this, wxID_ANY, _("Preset: none"), wxDefaultPosition, wxDefaultSize, 0);
    top->Add(m_presetButton, 0, wxEXPAND, 5);

    // Effect list.
    m_effectsHeader = header(this, _("Effects list"), m_effectsHeaderText);
    top->Add(m_effectsHeader, 0, wxEXPAND, 5);
    wxBoxSizer* listRow = new wxBoxSizer(wxHORIZONTAL);
    // wxCLIP_CHILDREN keeps the list's own painting out of the areas covered by its row windows.
    // The minimum size keeps at least 390×200 pixels for the rows.
    m_effectsList = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxHSCROLL | wxVSCROLL | wxCLIP_CHILDREN);
    // One scroll unit is 5 pixels in both directions.
    m_effectsList->SetScrollRate(5, 5);
    m_effectsList->SetMinSize(wxSize(390, 200));
    m_effectsListSizer = new wxBoxSizer(wxVERTICAL);
    m_effectsList->SetSizer(m_effectsListSizer);
    m_effectsList->Layout();
    listRow->Add(m_effectsList, 1, wxEXPAND, 3);
    m_effectsScrollBar = new VornholtWidgets::VornScrollBar(this, VornholtWidgets::VornScrollBar::Vertical, m_effectsList,
                                                            true, wxID_ANY, wxDefaultPosition, wxSize(8, -1), 0,
                                                            "scrollBar");
    listRow->Add(m_effectsScrollBar, 0, wxEXPAND | wxALL, 1);
    // listRow is the only item of `top` added with proportion 1. It therefore takes all extra
    // height when the window grows, and every other part keeps its own height.
    top->Add(listRow, 1, wxEXPAND, 5);

    // Parameters of the selected layer.
    m_propertiesHeader = header(this, wxEmptyString, m_propertiesHeaderText);
    top->Add(m_propertiesHeader, 0, wxEXPAND, 5);
    VornholtWidgets::ParamDescriptorGUIStyle panelStyle;
    panelStyle.m_iBorder = 5;
    panelStyle.m_iNotebookBorder = 5;
    panelStyle.m_bCenterHorizontal = panelStyle.m_bCenterVertical = true;
    panelStyle.m_bFixedWidthTabs = panelStyle.m_bResetMapOnTypeChange = true;
    m_paramsPanel = new ParamsPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, 15, 0, 0, 2, 5,
                                    "VornParamsPanel", panelStyle, VornholtWidgets::ButtonCallback());
    // Never flush with the window's edges, where it is the widest part.
    top->Add(m_paramsPanel, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);

    // Progress.
    m_progressPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* progress = new wxBoxSizer(wxHORIZONTAL);
    m_gauge = new VornholtWidgets::VornGauge(m_progressPanel, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 14),
                                             wxGA_HORIZONTAL, wxDefaultValidator, "gauge");
    progress->Add(m_gauge, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 1);
    m_stopButton = new wxBitmapButton(m_progressPanel, wxID_ANY, icon("icons/stop.png"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
    m_stopButton->SetToolTip(_("Stop"));
    progress->Add(m_stopButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, 2);
    m_progressPanel->SetSizer(progress);
    m_progressPanel->Layout();
    progress->Fit(m_progressPanel);
    top->Add(m_progressPanel, 0, wxEXPAND, 5);

    // Update switches.
    m_optionsPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    wxBoxSizer* options = new wxBoxSizer(wxHORIZONTAL);
    // The stretch spacer (proportion 1) takes the free width, which pushes both checkboxes to the
    // right edge.
    options->Add(0, 0, 1, wxEXPAND, 5);
    m_autoUpdateCheckBox = new wxCheckBox(m_optionsPanel, wxID_ANY, _("Auto update"));
    options->Add(m_autoUpdateCheckBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_purgeStylesCheckBox = new wxCheckBox(m_optionsPanel, wxID_ANY, _("Purge styles"));
    options->Add(m_purgeStylesCheckBox, 0, wxALL, 5);
    m_optionsPanel->SetSizer(options);
    m_optionsPanel->Layout();
    options->Fit(m_optionsPanel);
    top->Add(m_optionsPanel, 0, wxEXPAND, 5);

    // SetSizer, then Layout, then Fit: the window is sized to the minimum of its content before
    // Centre runs, so centring uses the final size.
    SetSizer(top);
    Layout();
    top->Fit(this);
    Centre(wxBOTH);
    // Binding comes last because bindEvents dereferences m_presetButton, m_stopButton and both
    // checkboxes, which must already exist.
    bindEvents(true);
}

// Unbinds with the same list the constructor bound.
LayerStackFrameBase::~LayerStackFrameBase() { bindEvents(false); }

void LayerStackFrameBase::bindEvents(bool bind)
{
    // One list for Bind and Unbind, so that the destructor undoes exactly
    // what the constructor did.
    auto menu = [&](int id, void (LayerStackFrameBase::*handler)(wxCommandEvent&)) {
        if (bind)
            Bind(wxEVT_MENU, handler, this, id);
        else
            Unbind(wxEVT_MENU, handler, this, id);
    };
    // Update-UI events for toolbar tools are matched by tool id in the same way as their commands.
    auto ui = [&](int id, void (LayerStackFrameBase::*handler)(wxUpdateUIEvent&)) {
        if (bind)
            Bind(wxEVT_UPDATE_UI, handler, this, id);
        else
            Unbind(wxEVT_UPDATE_UI, handler, this, id);
    };
    // The generic parameters let one lambda bind wxEVT_BUTTON, wxEVT_CHECKBOX and wxEVT_UPDATE_UI,
    // each with its own event class. The binding is made on the control itself rather than on the
    // frame. Unbind finds the binding only when given the same type, handler and `this`.
    auto control = [&](wxWindow* w, auto type, auto handler) {
        if (bind)
            w->Bind(type, handler, this);
        else
            w->Unbind(type, handler, this);
    };
    // Close and mouse-enter events are bound on the frame itself without an id. They use a
    // separate branch because they do not fit the id-based helpers.
    if (bind) {
        Bind(wxEVT_CLOSE_WINDOW, &LayerStackFrameBase::OnClose, this);
        Bind(wxEVT_ENTER_WINDOW, &LayerStackFrameBase::OnMouseEnterWindow, this);
    } else {
        Unbind(wxEVT_CLOSE_WINDOW, &LayerStackFrameBase::OnClose, this);
        Unbind(wxEVT_ENTER_WINDOW, &LayerStackFrameBase::OnMouseEnterWindow, this);
    }
    // The three stock window ids come from the title-strip tools. The ID_ constants come from the
    // command toolbar, whose tools follow the order of kTools.
    menu(wxID_CLOSE, &LayerStackFrameBase::OnCloseTool);
    menu(wxID_ICONIZE_FRAME, &LayerStackFrameBase::OnMinimizeTool);
    menu(wxID_MAXIMIZE_FRAME, &LayerStackFrameBase::OnMaximizeTool);
    menu(ID_NEW_PROJECT, &LayerStackFrameBase::OnNewProject);
    menu(ID_OPEN_PROJECT, &LayerStackFrameBase::OnOpenProject);
    menu(ID_SAVE_PROJECT, &LayerStackFrameBase::OnSaveProject);
    menu(ID_SAVE_IMAGE, &LayerStackFrameBase::OnSaveImage);
    menu(ID_RESOLUTION, &LayerStackFrameBase::OnResolution);
    menu(ID_ANIMATION, &LayerStackFrameBase::OnAnimation);
    menu(ID_ADD_LAYER, &LayerStackFrameBase::OnAddLayer);
    menu(ID_REMOVE_LAYERS, &LayerStackFrameBase::OnRemoveLayers);
    ui(ID_REMOVE_LAYERS, &LayerStackFrameBase::OnRemoveLayersUpdateUI);
    menu(ID_MOVE_LAYER_UP, &LayerStackFrameBase::OnMoveLayerUp);
    ui(ID_MOVE_LAYER_UP, &LayerStackFrameBase::OnMoveLayerUpUpdateUI);
    menu(ID_MOVE_LAYER_DOWN, &LayerStackFrameBase::OnMoveLayerDown);
    ui(ID_MOVE_LAYER_DOWN, &LayerStackFrameBase::OnMoveLayerDownUpdateUI);
    menu(ID_UPDATE, &LayerStackFrameBase::OnUpdate);
    ui(ID_UPDATE, &LayerStackFrameBase::OnUpdateUpdateUI);
    menu(ID_HELP, &LayerStackFrameBase::OnHelp);
    ui(ID_HELP, &LayerStackFrameBase::OnUpdateHelpUI);
    control(m_presetButton, wxEVT_BUTTON, &LayerStackFrameBase::OnPresetButton);
    control(m_stopButton, wxEVT_BUTTON, &LayerStackFrameBase::OnStopButton);
    // The stop button and the checkboxes take their update-UI events directly, because they are
    // bound on the controls themselves.
    control(m_stopButton, wxEVT_UPDATE_UI, &LayerStackFrameBase::OnStopButtonUpdateUI);
    control(m_autoUpdateCheckBox, wxEVT_CHECKBOX, &LayerStackFrameBase::OnAutoUpdateCheckBox);
    control(m_autoUpdateCheckBox, wxEVT_UPDATE_UI, &LayerStackFrameBase::OnAutoUpdateCheckBoxUpdateUI);
    control(m_purgeStylesCheckBox, wxEVT_CHECKBOX, &LayerStackFrameBase::OnPurgeStylesCheckBox);
    control(m_purgeStylesCheckBox, wxEVT_UPDATE_UI, &LayerStackFrameBase::OnPurgeStylesCheckBoxUpdateUI);
}

// The base version skips the event, leaving the control in its current state. The state changes
// only when a subclass overrides these handlers.
void LayerStackFrameBase::OnRemoveLayersUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
void LayerStackFrameBase::OnMoveLayerUpUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
void LayerStackFrameBase::OnMoveLayerDownUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
void LayerStackFrameBase::OnUpdateUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
void LayerStackFrameBase::OnUpdateHelpUI(wxUpdateUIEvent& event) { event.Skip(); }
void LayerStackFrameBase::OnStopButtonUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
void LayerStackFrameBase::OnAutoUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
void LayerStackFrameBase::OnPurgeStylesCheckBoxUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }

}  // namespace inkwave
