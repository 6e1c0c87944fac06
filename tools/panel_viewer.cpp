// Shows the parameter panel of every layer type, to look at the editors:
//   panel_viewer [--custom] [--theme] [--both]
// --custom builds the panel from the widget library's own controls, --theme
// gives it a dark theme object, --both shows the native panel and the custom,
// themed one side by side. Run it from the extension folder of a build, so
// that icons and pictures are found by their relative paths.
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/cmdline.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/VornParamsPanel.h"

using namespace VornholtWidgets;

namespace {

std::shared_ptr<VornGraphicLayout> darkTheme()
{
    auto theme = std::make_shared<VornGraphicLayout>();
    const unsigned char slots[VornGraphicLayout::kColorCount][3] = {
        {40, 40, 40},  {225, 225, 225}, {170, 170, 170}, {70, 110, 160}, {60, 60, 60},    {58, 58, 58},  {80, 80, 80},
        {45, 45, 45},  {0, 0, 0},       {90, 90, 90},    {20, 20, 20},   {25, 25, 25},    {130, 130, 130},
        {20, 20, 20},  {200, 200, 200}, {110, 110, 110}, {0, 0, 0},      {120, 120, 120}, {30, 30, 30}};
    for (int i = 0; i < VornGraphicLayout::kColorCount; ++i)
        theme->setColor(i, wxColour(slots[i][0], slots[i][1], slots[i][2]));
    return theme;
}

// One panel with its form: native or custom controls, with or without a theme.
struct ShownPanel {
    VornParamsPanel* panel;
    bool custom;
};

class ViewerFrame : public wxFrame {
public:
    ViewerFrame(bool custom, bool themed, bool both)
        : wxFrame(nullptr, wxID_ANY, "Parameter panels", wxDefaultPosition, wxSize(both ? 900 : 480, 640))
    {
        inkwave::LayerInfo::init();
        wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
        m_layers = new wxChoice(this, wxID_ANY);
        for (int code = 1; code <= 21; ++code) {
            std::shared_ptr<inkwave::Layer> layer = m_stack.createLayer(code, code);
            m_layers->Append(layer ? wxString::FromUTF8(layer->getName()) : wxString::Format("%d", code));
        }
        column->Add(m_layers, 0, wxALL | wxEXPAND, 5);
        wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
        if (both) {
            addPanel(row, false, nullptr);
            addPanel(row, true, darkTheme());
        } else {
            addPanel(row, custom, themed ? darkTheme() : nullptr);
        }
        column->Add(row, 1, wxEXPAND);
        SetSizer(column);
        m_layers->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { show(m_layers->GetSelection() + 1); });
        m_layers->SetSelection(0);
        show(1);
    }

private:
    void addPanel(wxBoxSizer* row, bool custom, std::shared_ptr<VornGraphicLayout> theme)
    {
        ParamDescriptorGUIStyle style;
        style.m_iBorder = 5;
        style.m_iNotebookBorder = 5;
        style.m_bCenterHorizontal = style.m_bCenterVertical = style.m_bFixedWidthTabs =
            style.m_bResetMapOnTypeChange = true;
        VornParamsPanel* panel = new VornParamsPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                                     15, 0, 0, 2, 5, "VornParamsPanel", style, ButtonCallback());
        if (theme) panel->setGraphicLayout(theme);
        m_themes.push_back(theme);
        row->Add(panel, 1, wxEXPAND | wxALL, 5);
        m_panels.push_back(ShownPanel{panel, custom});
    }

    void show(int code)
    {
        std::shared_ptr<inkwave::Layer> layer = m_stack.createLayer(code, code);
        if (!layer) return;
        // The switch is read while an editor builds its controls.
        for (const ShownPanel& p : m_panels) {
            ParamDescriptorGUI::m_bUseCustomControls = p.custom;
            p.panel->setDescriptors(layer->getParameterDescriptors(), layer->getParameters());
        }
        ParamDescriptorGUI::m_bUseCustomControls = false;
        Layout();
    }

    inkwave::LayerStack m_stack;
    wxChoice* m_layers;
    std::vector<ShownPanel> m_panels;
    std::vector<std::shared_ptr<VornGraphicLayout>> m_themes;
};

class ViewerApp : public wxApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        bool custom = false, themed = false, both = false;
        for (int i = 1; i < argc; ++i) {
            const wxString a = argv[i];
            custom |= a == "--custom";
            themed |= a == "--theme";
            both |= a == "--both";
        }
        ViewerFrame* frame = new ViewerFrame(custom, themed, both);
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(ViewerApp);
