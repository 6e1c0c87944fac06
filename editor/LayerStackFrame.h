// The editor window of one model record. This build holds what the product
// tool needs of it: a hidden top-level window that receives the model's stack
// and processor, loads the default preset into an empty stack, shows the
// processor's progress and answers the auto-update setting.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <wx/frame.h>

class ExtensionModel;
class wxButton;
class wxGauge;

namespace inkwave {

class LayerProcessor;
class LayerStack;

class LayerStackFrame : public wxFrame {
public:
    // Created hidden; the record passes no parent.
    LayerStackFrame(wxWindow* parent, ExtensionModel* model);
    ~LayerStackFrame() override;

    bool Show(bool show = true) override;

    void setLayerStack(std::shared_ptr<LayerStack> stack);
    void setLayerProcessor(std::shared_ptr<LayerProcessor> processor);
    // Gauge at the percent; Stop enabled while the processor can be stopped
    // and no animation is rendering.
    void updateProgress(int percent, const std::string& text);
    // The setting "auto_update", true when missing.
    bool autoUpdate() const;

    // Loads a project or preset file into the stack; false only when the
    // file cannot be opened.
    bool load(const std::filesystem::path& file);
    void loadDefaultPreset();
    // The preset the window shows as current (empty when none).
    const wxString& presetLabel() const { return m_presetName; }
    int progress() const;
    bool stopEnabled() const;

private:
    void OnStop(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    ExtensionModel* m_model;
    std::shared_ptr<LayerStack> m_layerStack;
    std::shared_ptr<LayerProcessor> m_layerProcessor;
    bool m_bStackAttached;
    wxGauge* m_gauge;
    wxButton* m_stopButton;
    wxString m_presetName;
};

}  // namespace inkwave
