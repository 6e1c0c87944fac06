// Shows parameter panels, to look at the editors and try them by hand:
//   panel_viewer [--custom] [--theme] [--both] [FILE]
// Without FILE the list offers the panel of every layer type. FILE is a
// project (".ikw": its layers with their stored parameters) or a panel file:
// any descriptor list with its parameter map, as JSON text or in the
// project format's map encoding (see PanelFile.h; samples/panels holds
// examples). --custom builds the panel from the widget library's own
// controls, --theme gives it a dark theme object, --both shows the native
// panel and the custom, themed one side by side. After every committed edit
// it prints the binds edited so far. Run it from the extension folder of a
// build, so that icons and pictures are found.
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "tools/PanelFile.h"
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

// One entry of the list: a descriptor list and the values it shows.
struct Page {
    wxString title;
    std::vector<ParameterMap> descriptors;
    ParameterMap parameters;
};

// The pages of a file: a project's layers, or the one panel of a panel file.
bool loadPages(const wxString& path, std::vector<Page>& pages, wxString& error)
{
    const std::string file = path.utf8_string();
    if (path.Lower().EndsWith(".ikw")) {
        std::ifstream in(file, std::ios::binary);
        inkwave::LayerStack stack;
        if (!in || !stack.load(in)) {
            error = "Not a readable project: " + path;
            return false;
        }
        for (const std::shared_ptr<inkwave::Layer>& layer : stack.m_layers)
            pages.push_back(Page{wxString::FromUTF8(layer->getName()), layer->getParameterDescriptors(),
                                 layer->getParameters()});
        if (pages.empty()) error = "The project has no layers: " + path;
        return !pages.empty();
    }
    panel_viewer::PanelFile panel;
    std::string message;
    if (!panel_viewer::readPanelFile(file, panel, message)) {
        error = wxString::FromUTF8(message);
        return false;
    }
    pages.push_back(Page{path.AfterLast('/'), panel.descriptors, panel.parameters});
    return true;
}

// One panel with its form: native or custom controls, with or without a theme.
struct ShownPanel {
    VornParamsPanel* panel;
    bool custom;
};

class ViewerFrame : public wxFrame {
public:
    ViewerFrame(std::vector<Page> pages, bool custom, bool themed, bool both)
        : wxFrame(nullptr, wxID_ANY, "Parameter panels", wxDefaultPosition, wxSize(both ? 900 : 480, 640)),
          m_pages(std::move(pages))
    {
        wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
        m_list = new wxChoice(this, wxID_ANY);
        for (const Page& page : m_pages) m_list->Append(page.title);
        column->Add(m_list, 0, wxALL | wxEXPAND, 5);
        wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
        if (both) {
            addPanel(row, false, nullptr);
            addPanel(row, true, darkTheme());
        } else {
            addPanel(row, custom, themed ? darkTheme() : nullptr);
        }
        column->Add(row, 1, wxEXPAND);
        SetSizer(column);
        m_list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { show(m_list->GetSelection()); });
        m_list->SetSelection(0);
        show(0);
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
        // The list editors open their icons under the context folder.
        panel->setContextName(wxGetCwd());
        if (theme) panel->setGraphicLayout(theme);
        panel->m_paramsChangedCallback = [panel] {
            std::printf("edited:");
            for (const auto& entry : panel->getParameters(true)) std::printf(" %s", entry.first.c_str());
            std::printf("\n");
            std::fflush(stdout);
        };
        m_themes.push_back(theme);
        row->Add(panel, 1, wxEXPAND | wxALL, 5);
        m_panels.push_back(ShownPanel{panel, custom});
    }

    void show(int index)
    {
        if (index < 0 || index >= static_cast<int>(m_pages.size())) return;
        const Page& page = m_pages[index];
        // The switch is read while an editor builds its controls.
        for (const ShownPanel& p : m_panels) {
            ParamDescriptorGUI::m_bUseCustomControls = p.custom;
            p.panel->setDescriptors(page.descriptors, page.parameters);
        }
        ParamDescriptorGUI::m_bUseCustomControls = false;
        Layout();
    }

    std::vector<Page> m_pages;
    wxChoice* m_list;
    std::vector<ShownPanel> m_panels;
    std::vector<std::shared_ptr<VornGraphicLayout>> m_themes;
};

class ViewerApp : public wxApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        inkwave::LayerInfo::init();
        bool custom = false, themed = false, both = false;
        wxString file;
        for (int i = 1; i < argc; ++i) {
            const wxString a = argv[i];
            if (a == "--custom")
                custom = true;
            else if (a == "--theme")
                themed = true;
            else if (a == "--both")
                both = true;
            else
                file = a;
        }
        std::vector<Page> pages;
        if (file.empty()) {
            inkwave::LayerStack stack;
            for (int code = 1; code <= 21; ++code)
                if (std::shared_ptr<inkwave::Layer> layer = stack.createLayer(code, code))
                    pages.push_back(Page{wxString::FromUTF8(layer->getName()), layer->getParameterDescriptors(),
                                         layer->getParameters()});
        } else {
            wxString error;
            if (!loadPages(file, pages, error)) {
                std::fprintf(stderr, "panel_viewer: %s\n", error.utf8_str().data());
                return false;
            }
        }
        ViewerFrame* frame = new ViewerFrame(std::move(pages), custom, themed, both);
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(ViewerApp);
