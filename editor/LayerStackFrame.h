// The floating editor window of one host model: the layer list, the
// parameters of the selected layer, the stack commands, run control,
// projects, presets and image export. The model record owns it.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <wx/bitmap.h>

#include "editor/LayerStackFrameBase.h"
#include "foundation/ParameterMap.h"


namespace inkwave {

class Layer;
class animation_renderer_t;
class LayerProcessor;
class LayerStack;

// The path relative to the model's folder when it lies inside it, cut at a
// separator ("/a/proj" never shortens "/a/project2/x.png"); false otherwise.
bool makePathRelativeTo(const std::string& folder, std::string& path);

// The four image formats of Save Image, in filter order.
extern const char* const g_imageExtensions[4];
// "BMP files (*.bmp)|*.bmp|..." with "files" translated.
wxString imageWildcard();
// Index of a stored format among g_imageExtensions, -1 when unknown.
int imageExtensionIndex(const std::string& extension);
// A saved file's path: when its name has no extension, the one of the
// chosen filter of `wildcard` ("*.bmp" gives ".bmp") is added, as GTK's
// save dialog does not.
wxString withFilterExtension(const wxString& path, const wxString& wildcard, int filter);

class LayerStackFrame : public LayerStackFrameBase
{
public:
    // Created hidden; the record passes no parent.
    explicit LayerStackFrame(wxWindow* parent);
    ~LayerStackFrame() override;

    bool Show(bool show = true) override;
    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

    // ---- effect list and parameters ----
    void setLayerStack(std::shared_ptr<LayerStack> stack);
    void setLayerProcessor(std::shared_ptr<LayerProcessor> processor);
    // The renderer the animation command starts and closing the window stops.
    void setAnimationRenderer(std::weak_ptr<animation_renderer_t> renderer) { m_animationRenderer = renderer; }
    void generateControls();
    void generateLayerControl(std::shared_ptr<Layer> layer);
    void updateSelection(bool scrollToSelection);
    void selectLayer(int id);
    std::shared_ptr<Layer> getSelectedLayer() const;
    void updateSelectedLayerControls();
    void layerParamsChangedCallback();
    void layerParamsChangedCallbackFunc();
    bool makePathModelRelative(std::string& path) const;
    void layerParamsPanelButtonCallback(const std::string& name, VornholtWidgets::ParamDescriptorGUI* editor);

    // ---- run control ----
    bool autoUpdate() const;
    void updateProgress(int percent, const std::string& text);
    bool stoppable() const;
    void layerAddedFunc();

    // ---- projects and presets ----
    bool load(const std::filesystem::path& file);
    void loadDefaultPreset();
    void setPresetLabel(const wxString& name);
    void getDefaultFolder(const std::string& kind, wxString& folder, wxString& unused) const;
    void setDefaultFolder(const std::string& kind, const wxString& folder);

    const std::set<int>& selectedIds() const { return m_selectedIds; }
    const std::shared_ptr<LayerStack>& layerStack() const { return m_layerStack; }

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnCloseTool(wxCommandEvent& event) override;
    void OnMinimizeTool(wxCommandEvent& event) override;
    void OnMaximizeTool(wxCommandEvent& event) override;
    void OnNewProject(wxCommandEvent& event) override;
    void OnOpenProject(wxCommandEvent& event) override;
    void OnSaveProject(wxCommandEvent& event) override;
    void OnSaveImage(wxCommandEvent& event) override;
    void OnResolution(wxCommandEvent& event) override;
    void OnAnimation(wxCommandEvent& event) override;
    void OnAddLayer(wxCommandEvent& event) override;
    void OnRemoveLayers(wxCommandEvent& event) override;
    void OnRemoveLayersUpdateUI(wxUpdateUIEvent& event) override;
    void OnMoveLayerUp(wxCommandEvent& event) override;
    void OnMoveLayerUpUpdateUI(wxUpdateUIEvent& event) override;
    void OnMoveLayerDown(wxCommandEvent& event) override;
    void OnMoveLayerDownUpdateUI(wxUpdateUIEvent& event) override;
    void OnUpdate(wxCommandEvent& event) override;
    void OnUpdateUpdateUI(wxUpdateUIEvent& event) override;
    void OnHelp(wxCommandEvent& event) override;
    void OnUpdateHelpUI(wxUpdateUIEvent& event) override;
    void OnPresetButton(wxCommandEvent& event) override;
    void OnStopButton(wxCommandEvent& event) override;
    void OnStopButtonUpdateUI(wxUpdateUIEvent& event) override;
    void OnAutoUpdateCheckBox(wxCommandEvent& event) override;
    void OnAutoUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) override;
    void OnPurgeStylesCheckBox(wxCommandEvent& event) override;
    void OnPurgeStylesCheckBoxUpdateUI(wxUpdateUIEvent& event) override;

    void OnLayerLeftDown(wxMouseEvent& event);
    void OnLayerLeftUp(wxMouseEvent& event);
    void OnModifyLayerVisibility(wxCommandEvent& event);
    // A row shows a ring while its visibility button has the keyboard focus.
    void OnRowPaint(wxPaintEvent& event);
    void OnRowFocus(wxFocusEvent& event);

    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSize(wxSizeEvent& event);

private:
    bool oneSelected() const { return m_selectedIds.size() == 1; }
    // The rows of the stack's layers (generateControls for a shown window).
    void buildRows();
    // Scrolls the effect list as little as it takes to show the whole row.
    void scrollRowIntoView(wxWindow* row);
    // Gives the keyboard focus to the row's visibility button (and so its
    // ring); nothing when the layer has no row.
    void focusRow(int id);
    // The least size from the content; the window grows to it (see .cpp).
    void fitToContent();
    void redrawIfAutoUpdate() const;
    // Drops every layer's cached result and asks for a run; `dropPicture`
    // also drops the picture shown meanwhile.
    void runEveryLayerAgain(bool dropPicture);
    // The file dialog of a kind of file, starting in its folder; false after
    // Cancel. `filter` preselects a filter (-1: none).
    bool chooseFile(const std::string& kind, const wxString& wildcard, long style, int filter, wxString& path,
                    int* chosenFilter = nullptr);
    // Runs `work` on the next pump, guarded against exceptions.
    template <class F>
    void later(const char* where, F work);

    std::shared_ptr<LayerStack> m_layerStack;
    std::shared_ptr<LayerProcessor> m_layerProcessor;
    std::set<int> m_selectedIds;
    wxBitmap m_layerVisibleBitmap;
    wxBitmap m_layerInvisibleBitmap;
    // The model's animation renderer, owned by the model record.
    std::weak_ptr<animation_renderer_t> m_animationRenderer;
    bool m_bDragging;
    wxPoint m_dragPosition;
    // The stack changed while the window was hidden: Show builds the rows.
    bool m_bRowsPending;
    // The size the window last gave itself; any other is the user's.
    wxSize m_fittedSize;
};

}  // namespace inkwave
