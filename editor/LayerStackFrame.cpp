#include "editor/LayerStackFrame.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "animation/animation_renderer.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "host/ExtensionModel.h"
#include "host/SketchUpExtension.h"
#include "host/ruby_util.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

const ParameterMap* settings()
{
    return SketchUpExtension::m_instance ? &SketchUpExtension::m_instance->m_settings : nullptr;
}

void log(const std::string& text)
{
    if (SketchUpExtension::m_instance) SketchUpExtension::m_instance->log(text);
}

}  // namespace

LayerStackFrame::LayerStackFrame(wxWindow* parent, ExtensionModel* model)
    : wxFrame(parent, wxID_ANY, "Inkwave", wxDefaultPosition, wxSize(320, 120),
              wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW),
      m_model(model), m_bStackAttached(false), m_gauge(nullptr), m_stopButton(nullptr)
{
    wxPanel* panel = new wxPanel(this);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_gauge = new wxGauge(panel, wxID_ANY, 100);
    m_stopButton = new wxButton(panel, wxID_STOP, _("Stop"));
    m_stopButton->Enable(false);
    sizer->Add(m_gauge, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sizer->Add(m_stopButton, 0, wxALL, 4);
    panel->SetSizer(sizer);
    m_stopButton->Bind(wxEVT_BUTTON, &LayerStackFrame::OnStop, this);
    Bind(wxEVT_CLOSE_WINDOW, &LayerStackFrame::OnClose, this);
}

LayerStackFrame::~LayerStackFrame() = default;

bool LayerStackFrame::Show(bool show) { return wxFrame::Show(show); }

void LayerStackFrame::setLayerStack(std::shared_ptr<LayerStack> stack)
{
    m_layerStack = std::move(stack);
    if (!m_bStackAttached) {
        m_bStackAttached = true;
        if (m_layerStack && m_layerStack->m_layers.empty()) loadDefaultPreset();
    }
}

void LayerStackFrame::setLayerProcessor(std::shared_ptr<LayerProcessor> processor)
{
    m_layerProcessor = std::move(processor);
}

void LayerStackFrame::updateProgress(int percent, const std::string& /*text*/)
{
    if (m_gauge) m_gauge->SetValue(std::max(0, std::min(100, percent)));
    bool animating = false;
    if (m_model && m_model->m_animationRenderer)
        animating = m_model->m_animationRenderer->m_iState != animation_renderer_t::StateIdle;
    if (m_stopButton)
        m_stopButton->Enable(m_layerProcessor && m_layerProcessor->stoppable() && !animating);
}

bool LayerStackFrame::autoUpdate() const
{
    bool on = true;
    if (const ParameterMap* s = settings()) nk::get_param("auto_update", *s, on);
    return on;
}

bool LayerStackFrame::load(const fs::path& file)
{
    m_presetName.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in || !m_layerStack) return false;
    if (m_layerProcessor) m_layerProcessor->makeDirty();
    if (!m_layerStack->load(in)) log("Inkwave: unable to load preset " + file.u8string());
    refreshViewport();
    return true;
}

void LayerStackFrame::loadDefaultPreset()
{
    const std::string folder =
        SketchUpExtension::m_instance ? SketchUpExtension::m_instance->m_extension_folder : std::string();
    fs::path file = fs::u8path(folder) / "presets" / "Pencil 1.ikw";
    std::string name = "Pencil 1";
    if (const ParameterMap* s = settings()) {
        std::string preset;
        std::error_code ec;
        if (nk::get_param("default_preset", *s, preset) && !preset.empty() &&
            fs::exists(fs::u8path(preset), ec))
            file = fs::u8path(preset);
        nk::get_param("default_preset_name", *s, name);
    }
    load(file);
    m_presetName = wxString::FromUTF8(name.c_str());
}

int LayerStackFrame::progress() const { return m_gauge ? m_gauge->GetValue() : 0; }

bool LayerStackFrame::stopEnabled() const { return m_stopButton && m_stopButton->IsEnabled(); }

void LayerStackFrame::OnStop(wxCommandEvent& event)
{
    event.Skip();
    // Nothing may leave a handler into the toolkit's C frames.
    try {
        if (m_layerProcessor) m_layerProcessor->stop();
        refreshViewport();
    } catch (const std::exception& e) {
        log(std::string("Stop: ") + e.what());
    } catch (...) {
        log("Stop failed");
    }
}

// The record owns the window: closing it only hides it.
void LayerStackFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        Show(false);
        return;
    }
    event.Skip();
}

}  // namespace inkwave
