#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Matrix4x4.h"
#include "foundation/ParameterMap.h"

namespace inkwave {

class Image;
class Layer;
class LayerStack;

enum ProcessorState {
    Idle = 0,
    Started = 1,
    WaitingForHost = 2,
    Restoring = 3,
    Finished = 4,
    Dirty = 5,
};

// Runs one layer stack over the host's view, one step per redraw. A layer
// that needs the host to show something else (a scene time, a style, display
// options) answers "not finished"; the host tool applies the request between
// two redraws and the same layer runs its next step. At the end of a run that
// changed the host's view, the host is asked to put back the scene, style and
// display options recorded at the start.
//
// Fields are public: the host tool reads and clears some of them directly.
class LayerProcessor {
public:
    LayerProcessor();
    ~LayerProcessor();
    LayerProcessor(const LayerProcessor&) = delete;
    LayerProcessor& operator=(const LayerProcessor&) = delete;

    void start(std::shared_ptr<LayerStack> stack, const ParameterMap& runParameters);
    int doWork();
    void stop();
    bool stoppable() const;
    int getState() const { return m_iState; }
    void makeDirty();
    bool isDirty() const;
    void setForceUpdate();
    void clearCache();
    // The host's view changed (LayerStack::viewChanged).
    void viewChanged();
    void clearImages();
    std::shared_ptr<Image> getImage() const;
    float getProgress() const;
    bool multiPass() const;
    bool canModifyViewPosition() const;
    bool usingAPI() const { return !m_runParameters.empty(); }
    bool customResolution() const;
    void getResolution(int& width, int& height) const;
    bool updateCurrentSize();
    bool updateGLResolution();
    void setProjectionMatrix(const nk::math::matrix4x4<float>& projection);
    void getOpenGLPlanes(float& nearPlane, float& farPlane) const;
    void updateProgressStatus();
    void setStatusText(const std::string& text) const;
    void saveOutputImage();
    void stopAO();
    // A progress report (0..1) of the ambient-occlusion render `rendererId`;
    // answers whether the render is still wanted.
    bool AOProgressCallback(double progress, long long rendererId);
    bool AORunning() const;

    // True once the current (or last) run has ended without its picture: a
    // layer error, no picture, a stop before the end, a resized view or an
    // output file that could not be written. Cleared by start.
    bool runFailed() const { return m_bRunFailed; }
    // Why the run failed (a layer's error, an output file that could not be
    // written, a stop); empty while nothing failed.
    const std::string& failureText() const { return m_failureText; }

    // Host requests and the start record.
    void updateStartDisplayParameters();
    static void getSelectedStyle(std::string& name);
    static bool isDisplayingShadows();
    static bool isDisplaying(const std::string& key);
    float getFrameTime();
    const std::string& getStyleToAdd() const;
    int getStyle() const;
    void styleChanged();
    bool hasDisplayOption(const std::string& key) const;
    bool getDisplayOption(const std::string& key) const;

    std::shared_ptr<LayerStack> m_stack;
    int m_iCurrentLayer;
    int m_iPass;
    int m_iStepsDone;
    std::shared_ptr<Image> m_workingImage;
    std::shared_ptr<Image> m_resultImage;
    int m_iState;
    int m_iStartPage;
    std::string m_startStyle;
    ParameterMap m_startDisplayOptions;
    int m_iTotalSteps;
    std::string m_errorText;
    int m_iOutputWidth, m_iOutputHeight;
    bool m_bTimeRequested;
    bool m_bTimeChangePending;
    bool m_bStyleChangePending;
    bool m_bForceUpdate;
    ParameterMap m_runParameters;
    nk::math::matrix4x4<float> m_projection;
    int m_iViewportWidth, m_iViewportHeight;
    std::function<void(int, const std::string&)> m_statusCallback;
    bool m_bRunFailed;
    std::string m_failureText;
    // The host shows what a layer asked for (another scene, style or display
    // options) and has not been put back yet.
    bool m_bHostChanged;

private:
    void markFailed(const std::string& reason);
    std::shared_ptr<Layer> currentLayer() const;
    void reportError(const std::string& text);
    bool restored() const;
    // Whether a visible layer of the roots at firstRoot .. lastRoot (indices
    // in the stack, with their children) reads the depth (as floats, or
    // also as bytes).
    bool layersUseDepth(bool bytes, int firstRoot, int lastRoot = INT_MAX) const;
    static bool cacheServes(const Layer& layer);
    bool nextLayerFromCache() const;
    void finishRun();
};

}  // namespace inkwave
