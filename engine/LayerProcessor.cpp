#include "engine/LayerProcessor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/ImageBufferPool.h"
#include "engine/Layer.h"
#include "engine/LayerStack.h"
#include "engine/LayerTypes.h"
#include "engine/PngWriter.h"
#include "foundation/TextConversion.h"

namespace inkwave {

namespace {

// Output sizes accepted from "resolution_x"/"resolution_y"; a derived height
// outside [1, kMaxResolution] keeps the viewport size as well.
constexpr int kMinResolution = 64;
constexpr int kMaxResolution = 16000;

std::string translate(const char* text)
{
    return std::string(wxGetTranslation(wxString::FromUTF8(text)).utf8_str());
}

bool useViewport(const ParameterMap& stackParameters)
{
    bool use = true;
    nk::get_param("resolution_use_viewport", stackParameters, use);
    return use;
}

bool sameFile(const std::string& a, const std::string& b)
{
    return std::filesystem::path(a) == std::filesystem::path(b);
}

// The float depth lives in a pooled plane of four bytes a pixel.
float* floatPlane(Image& plane)
{
    return reinterpret_cast<float*>(plane.m_pData);
}

}  // namespace

LayerProcessor::LayerProcessor()
    : m_iCurrentLayer(-1), m_iPass(-1), m_iStepsDone(0), m_iState(Idle), m_iStartPage(-1),
      m_iTotalSteps(0), m_iOutputWidth(0), m_iOutputHeight(0), m_bTimeRequested(false),
      m_bTimeChangePending(false), m_bStyleChangePending(false), m_bForceUpdate(false),
      m_iViewportWidth(0), m_iViewportHeight(0), m_bRunFailed(false), m_bHostChanged(false)
{
}

LayerProcessor::~LayerProcessor() = default;

std::shared_ptr<Layer> LayerProcessor::currentLayer() const
{
    if (!m_stack || m_iCurrentLayer < 0 ||
        m_iCurrentLayer >= static_cast<int>(m_stack->m_layers.size()))
        return std::shared_ptr<Layer>();
    return m_stack->m_layers[m_iCurrentLayer];
}

void LayerProcessor::start(std::shared_ptr<LayerStack> stack, const ParameterMap& runParameters)
{
    m_stack = stack;
    if (m_stack) m_stack->makeDirty(false);
    m_iCurrentLayer = 0;
    m_iPass = 0;
    m_iStepsDone = 0;
    // While the host still shows what an earlier run asked for, the user's
    // scene, style and options are the ones recorded by that run.
    const bool keepStartState = m_bHostChanged;
    if (!keepStartState) m_iStartPage = hostView().selectedPage();
    m_errorText.clear();
    m_iState = Started;
    m_iTotalSteps = m_stack ? m_stack->getRequiredSteps() : 0;
    if (!keepStartState) m_bTimeRequested = false;
    m_bTimeChangePending = false;
    m_bStyleChangePending = false;
    m_bForceUpdate = false;
    m_bRunFailed = false;
    m_failureText.clear();
    m_runParameters = runParameters;
    stopAO();
    int w = 0, h = 0;
    getResolution(w, h);
    if (w != m_iOutputWidth || h != m_iOutputHeight) {
        if (m_stack) m_stack->clearCache();
    }
    m_iOutputWidth = w;
    m_iOutputHeight = h;
    // The stack's pictures are decoded on threads of their own while the
    // layers before them run (a picture already kept is not read again).
    if (m_stack)
        for (const std::shared_ptr<Layer>& layer : m_stack->m_layers)
            if (layer && layer->visible())
                Layer::prefetchPictureFile(layer->pictureFile(), w, h, layer->pictureCropped());
    if (!keepStartState) updateStartDisplayParameters();
    updateProgressStatus();
}

void LayerProcessor::getResolution(int& width, int& height) const
{
    int vw = m_iViewportWidth, vh = m_iViewportHeight;
    if (vw < 1 || vh < 1) Layer::getScreenSize(vw, vh);
    width = vw;
    height = vh;
    if (!m_stack) return;
    const bool batch = !m_runParameters.empty();
    if (!batch && useViewport(m_stack->getParameters())) return;
    const ParameterMap& source = batch ? m_runParameters : m_stack->getParameters();
    int rx = 0, ry = 0;
    nk::get_param("resolution_x", source, rx);
    nk::get_param("resolution_y", source, ry);
    if (rx < kMinResolution || rx > kMaxResolution || ry < kMinResolution || ry > kMaxResolution)
        return;
    if (vw < 1 || vh < 1) return;  // no aspect ratio to follow
    // The output keeps the viewport's aspect ratio (resolution_y is only checked).
    const float aspect = static_cast<float>(vw) / static_cast<float>(vh);
    const float h = static_cast<float>(rx) / aspect;
    if (!(h >= 1.0f && h <= static_cast<float>(kMaxResolution))) return;
    width = rx;
    height = static_cast<int>(h);
}

bool LayerProcessor::updateCurrentSize()
{
    int w = 0, h = 0;
    getResolution(w, h);
    const bool changed = w != m_iOutputWidth || h != m_iOutputHeight;
    m_iOutputWidth = w;
    m_iOutputHeight = h;
    return changed;
}

bool LayerProcessor::updateGLResolution()
{
    Layer::setScreenSizeGL(0, 0);
    int w = 0, h = 0;
    Layer::getScreenSizeGL(w, h);
    if (w < 0 || h < 0) return false;
    m_iViewportWidth = w;
    m_iViewportHeight = h;
    return true;
}

void LayerProcessor::setProjectionMatrix(const nk::math::matrix4x4<float>& projection)
{
    m_projection = projection;
}

void LayerProcessor::getOpenGLPlanes(float& nearPlane, float& farPlane) const
{
    const float m10 = m_projection[10], m14 = m_projection[14];
    nearPlane = (m14 + m14) / (m10 + m10 - 2.0f);
    farPlane = (m10 - 1.0f) * nearPlane / (m10 + 1.0f);
}

void LayerProcessor::markFailed(const std::string& reason)
{
    m_bRunFailed = true;
    if (m_failureText.empty()) m_failureText = reason;
}

void LayerProcessor::reportError(const std::string& text)
{
    m_errorText = text;
    markFailed(text);
    if (m_statusCallback) m_statusCallback(0, m_errorText);
}

int LayerProcessor::doWork()
{
    // A view resized since the start ends the run; a new start clears the caches.
    int w = 0, h = 0;
    getResolution(w, h);
    if (w != m_iOutputWidth || h != m_iOutputHeight) {
        if (m_iState != Idle && m_iState != Finished)
            markFailed(translate("The view changed size during the run"));
        m_iOutputWidth = 0;
        m_iOutputHeight = 0;
        m_iState = Idle;
        m_iStepsDone = m_iTotalSteps;
        updateProgressStatus();
        return Idle;
    }

    // Start of a run: a multi-step run keeps a picture to show meanwhile,
    // and the first visible layer captures the current view.
    if (m_iState == Started) {
        bool captured = false;
        if (multiPass() && !m_resultImage) {
            if (!m_workingImage) {
                // At the output size, the way the layers capture: a custom
                // size is rendered by the host, the viewport is read directly.
                const bool custom = customResolution();
                Layer::initImageFromViewport(m_resultImage, false, false, false, custom ? m_iOutputWidth : -1,
                                             custom ? m_iOutputHeight : -1, nullptr);
                if (m_resultImage) m_workingImage = ImageBufferPool::copy(*m_resultImage);
                captured = true;
            } else {
                m_resultImage = ImageBufferPool::copy(*m_workingImage);
            }
        }
        if (!captured) m_workingImage.reset();
    }

    // Only a started run, or one whose host requests are answered, steps a
    // layer; every other state answers at once.
    updateProgressStatus();
    switch (m_iState) {
    case Idle:
        return Idle;
    case Finished:
        m_iStepsDone = m_iTotalSteps;
        updateProgressStatus();
        return Finished;
    case Restoring:
        if (restored()) {
            m_bHostChanged = false;
            m_iStepsDone = m_iTotalSteps;
            finishRun();
        }
        return m_iState;
    case WaitingForHost:
        if (m_bTimeChangePending || m_bStyleChangePending) return WaitingForHost;
        break;
    default:
        break;
    }

    // Depth of this call, lent to every layer. Reading it costs as much as
    // a light layer: it is read when the first layer that takes it is about
    // to run (none of this call's layers changes the view before that), the
    // bytes only when a layer still to run takes them. A stack that never
    // looks at it only checks that it could be read. A call that ends before
    // any layer taking depth runs (a style or scene layer first asking the
    // host) reads none.
    std::shared_ptr<Layer> layer = currentLayer();
    bool error = false;
    std::shared_ptr<Image> depth, depthFloat;  // from the pool: fresh planes would fault in their pages again
    if (!Layer::viewportDepthReadable(m_iOutputWidth, m_iOutputHeight)) {
        reportError(translate("Unable to create viewport depth"));
        reportError(translate("Unable to create viewport depth float"));
        error = true;
    }
    float nearPlane = 0.0f, farPlane = 0.0f;
    // Every layer works at the output size, without depth until it is lent.
    if (!error && m_stack && !m_stack->m_layers.empty()) {
        getOpenGLPlanes(nearPlane, farPlane);
        const bool custom = usingAPI() || !useViewport(m_stack->getParameters());
        for (const std::shared_ptr<Layer>& l : m_stack->m_layers) {
            if (!l) continue;
            if (custom)
                l->setCustomViewportSize(m_iOutputWidth, m_iOutputHeight);
            else
                l->setCustomViewportSize(-1, -1);
            l->setViewportDepth(nullptr, nullptr, nearPlane, farPlane);
        }
    }
    bool depthLent = false;
    const auto lendDepth = [&] {
        depthLent = true;
        if (layersUseDepth(true, m_iCurrentLayer)) {
            depth = ImageBufferPool::acquire(m_iOutputWidth, m_iOutputHeight, 1);
            if (!Layer::readViewportDepth(m_iOutputWidth, m_iOutputHeight, depth->m_pData)) {
                depth.reset();
                reportError(translate("Unable to create viewport depth"));
                return false;
            }
        }
        depthFloat = ImageBufferPool::acquire(m_iOutputWidth, m_iOutputHeight, static_cast<int>(sizeof(float)));
        if (!Layer::readViewportDepthFloat(m_iOutputWidth, m_iOutputHeight, floatPlane(*depthFloat))) {
            depthFloat.reset();
            reportError(translate("Unable to create viewport depth float"));
            return false;
        }
        for (const std::shared_ptr<Layer>& l : m_stack->m_layers)
            if (l) l->setViewportDepth(depth ? depth->m_pData : nullptr, floatPlane(*depthFloat), nearPlane, farPlane);
        return true;
    };

    // Run the root layers until one needs the host.
    bool done = true;
    while (!error && layer) {
        if (!layer->m_parent.expired()) {  // its parent runs it
            ++m_iCurrentLayer;
            layer = currentLayer();
            continue;
        }
        // The first step of a layer is always a fresh request: what the layer
        // asked for in an earlier run must not hide what it asks for now.
        const bool first = m_iPass == 0;
        const float t0 = first ? -1.0f : getFrameTime();
        const std::string f0 = first ? std::string() : layer->m_styleFile;
        const int s0 = first ? -1 : getStyle();

        int steps = layer->getRequiredSteps();
        int r = 1;
        if (layer->visible() && !depthLent && layersUseDepth(false, m_iCurrentLayer, m_iCurrentLayer) &&
            !lendDepth()) {
            error = true;
            break;
        }
        if (layer->visible()) {
            // A cached result that the next layer's cached result replaces at
            // once is not copied out: the run's picture is the same.
            if (!(m_iPass == 0 && cacheServes(*layer) && nextLayerFromCache()))
                r = layer->processCached(m_workingImage, m_iPass, steps, !usingAPI() && m_stack->keepsResults());
        }

        const float t1 = getFrameTime();
        const std::string f1 = layer->m_styleFile;
        const int s1 = getStyle();
        m_bTimeChangePending = t1 != -1.0f && t1 != t0;
        m_bStyleChangePending = (!f1.empty() && !sameFile(f0, f1)) || (s1 != -1 && s1 != s0);

        m_iStepsDone += steps;
        if (r == 3) {
            ++m_iPass;
            done = false;
            break;
        }
        if (r != 1) {  // 2, and anything a layer should not answer
            std::string text = translate("Error on");
            text += " ";
            text += nk::textExcerpt(layer->getName());  // shown in the status bar and a message
            text += ": ";
            text += layer->m_error;
            reportError(text);
            error = true;
            break;
        }
        ++m_iCurrentLayer;
        m_iPass = 0;
        layer = currentLayer();
        updateProgressStatus();
    }

    // The depth was lent for this call only: its planes go back to the pool,
    // so no layer may keep pointing into them. Then settle the run's state.
    if (m_stack)
        for (const std::shared_ptr<Layer>& l : m_stack->m_layers)
            if (l) l->setViewportDepth(nullptr, nullptr, 0.0f, 0.0f);
    depth.reset();
    depthFloat.reset();
    if (error || !m_workingImage) {
        markFailed(translate("No visible layer made a picture"));
        m_iState = Restoring;
        m_resultImage.reset();
        m_iStepsDone = m_iTotalSteps;
        m_iCurrentLayer = -1;
        updateProgressStatus();
    } else if (done) {
        m_resultImage = m_workingImage;
        // A run marked dirty while it waited still has the host to put back.
        if (m_iState == WaitingForHost || m_bHostChanged) {
            m_iStepsDone = m_iTotalSteps;
            m_iCurrentLayer = -1;
            m_iState = Restoring;
            stopAO();
        } else {
            finishRun();
        }
    } else {
        m_iState = WaitingForHost;
        m_bHostChanged = true;
    }
    return m_iState;
}

bool LayerProcessor::layersUseDepth(bool bytes, int firstRoot, int lastRoot) const
{
    if (!m_stack) return false;
    const std::vector<std::shared_ptr<Layer>>& layers = m_stack->m_layers;
    for (const std::shared_ptr<Layer>& l : layers) {
        if (!l || !l->visible() || !(l->usesDepthBytes() || (!bytes && l->usesDepth()))) continue;
        // Its root; no more steps than there are layers, whatever the links.
        std::shared_ptr<Layer> root = l;
        std::shared_ptr<Layer> parent = root->m_parent.lock();
        for (size_t steps = 0; parent && steps < layers.size(); ++steps, parent = parent->m_parent.lock())
            root = parent;
        const auto at = std::find(layers.begin(), layers.end(), root) - layers.begin();
        if (at >= firstRoot && at <= lastRoot) return true;
    }
    return false;
}

bool LayerProcessor::cacheServes(const Layer& layer)
{
    return layer.m_cache && !layer.m_bBlendOnly;
}

// Whether the next layer that touches the working image (a visible root that
// is not a mask, masks without a parent leave it alone) comes from its cache.
bool LayerProcessor::nextLayerFromCache() const
{
    const std::vector<std::shared_ptr<Layer>>& layers = m_stack->m_layers;
    for (size_t i = static_cast<size_t>(m_iCurrentLayer) + 1; i < layers.size(); ++i) {
        const std::shared_ptr<Layer>& l = layers[i];
        if (!l || !l->m_parent.expired() || !l->visible() || l->isMask()) continue;
        return cacheServes(*l);
    }
    return false;
}

// The run is over: the picture goes to the batch output file (only when the
// run produced it) and the run parameters are dropped.
void LayerProcessor::finishRun()
{
    m_iState = Finished;
    updateProgressStatus();
    saveOutputImage();
    m_runParameters.clear();
}

// Whether the host shows the scene and style of the start again. What the
// host can no longer show (a scene or style deleted meanwhile, a scene the
// run never asked to change) is not waited for.
bool LayerProcessor::restored() const
{
    HostView& view = hostView();
    bool pageOk = view.selectedPage() == m_iStartPage;
    if (!pageOk) {
        const bool restorable =
            m_bTimeRequested && m_iStartPage >= 0 && view.pageTime(m_iStartPage, true) >= 0.0f;
        pageOk = !restorable;
    }
    std::string style;
    getSelectedStyle(style);
    bool styleOk = style == m_startStyle;
    if (!styleOk) styleOk = m_startStyle.empty() || getStyle() == -1;
    return pageOk && styleOk;
}

void LayerProcessor::stop()
{
    // A run marked dirty while it waited for the host is put back as well.
    const int state = m_bHostChanged && m_iState != Finished ? Restoring : m_iState;
    switch (state) {
    case WaitingForHost:
    case Restoring:
        markFailed(translate("Stopped"));
        m_iStepsDone = m_iTotalSteps;
        m_iCurrentLayer = -1;
        m_iState = Restoring;
        stopAO();
        break;
    case Finished:
        break;
    default:
        // A stopped run leaves no output file behind.
        if (m_iState == Started || m_iState == Dirty || !m_runParameters.empty())
            markFailed(translate("Stopped"));
        m_iState = Finished;
        saveOutputImage();
        m_runParameters.clear();
        break;
    }
}

bool LayerProcessor::stoppable() const { return m_iState == WaitingForHost; }

void LayerProcessor::makeDirty() { m_iState = Dirty; }

bool LayerProcessor::isDirty() const
{
    return m_iState == Dirty || (m_stack && m_stack->m_bDirty);
}

void LayerProcessor::setForceUpdate()
{
    m_iState = Idle;
    m_bForceUpdate = true;
}

void LayerProcessor::clearCache()
{
    if (m_stack) m_stack->clearCache();
}

void LayerProcessor::viewChanged()
{
    if (m_stack) m_stack->viewChanged();
}

void LayerProcessor::clearImages()
{
    m_workingImage.reset();
    m_resultImage.reset();
}

std::shared_ptr<Image> LayerProcessor::getImage() const
{
    return m_resultImage ? m_resultImage : m_workingImage;
}

float LayerProcessor::getProgress() const
{
    if (m_iTotalSteps == 0) return 1.0f;
    return std::min(1.0f, static_cast<float>(m_iStepsDone) / static_cast<float>(m_iTotalSteps));
}

bool LayerProcessor::multiPass() const { return m_stack && m_stack->multiPass(); }

bool LayerProcessor::canModifyViewPosition() const
{
    return m_stack && m_stack->canModifyViewPosition();
}

bool LayerProcessor::customResolution() const
{
    if (!m_stack) return false;
    if (usingAPI()) return true;
    return !useViewport(m_stack->getParameters());
}

void LayerProcessor::updateProgressStatus()
{
    if (!m_errorText.empty() || !m_runParameters.empty()) return;
    float x = 1.0f;
    if (m_iTotalSteps != 0)
        x = std::min(1.0f, static_cast<float>(m_iStepsDone) / static_cast<float>(m_iTotalSteps));
    const int percent = static_cast<int>(x * 100.0f);
    std::string text;
    if (x < 1.0f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, ": %i%%", percent);
        text = translate("Processing") + buf;
    } else {
        text = translate("Done");
    }
    if (m_statusCallback) m_statusCallback(percent, text);
}

void LayerProcessor::setStatusText(const std::string& text) const
{
    if (m_statusCallback) m_statusCallback(0, text);
}

void LayerProcessor::saveOutputImage()
{
    auto it = m_runParameters.find("output_image_file_name");
    if (it == m_runParameters.end()) return;
    const std::string* file = std::any_cast<std::string>(&it->second);
    if (!file || !m_workingImage || !m_workingImage->isOk()) return;
    // A failed or stopped run must not leave a picture that looks finished.
    if (m_bRunFailed) return;
    const wxString name = wxString::FromUTF8(file->c_str());
    const wxString extension = wxFileName(name).GetExt();
    if (extension.empty() || !wxImage::FindHandler(extension.Lower(), wxBITMAP_TYPE_ANY)) {
        markFailed(translate("Unknown picture file extension") + ": \"" + std::string(extension.utf8_str()) + "\"");
        return;
    }
    const std::string unwritable = translate("Unable to write the picture file") + " " + *file;
    const int w = m_workingImage->m_iWidth & ~1;
    const int h = m_workingImage->m_iHeight & ~1;
    if (w <= 0 || h <= 0) {
        markFailed(unwritable);
        return;
    }
    // One 24-bit copy, top row first: a picture of the largest size is
    // hundreds of MB, and the working image stays alive beside it.
    wxImage out;
    m_workingImage->createImage(out, w, h, true);
    if (!out.IsOk()) {
        markFailed(unwritable);
        return;
    }
    setFastPngOptions(out);
    // A full disk must not pass for a written picture.
    std::string reason;
    if (!savePictureFile(out, *file, reason)) {
        // The caller is told which file; the log keeps why.
        hostView().log("Picture not written: " + reason);
        markFailed(unwritable);
    }
}

void LayerProcessor::stopAO()
{
    if (!m_stack) return;
    for (const std::shared_ptr<Layer>& l : m_stack->m_layers)
        if (l) l->stopHostRender();
}

bool LayerProcessor::AOProgressCallback(double progress, long long rendererId)
{
    const int id = static_cast<int>(rendererId);
    Layer* layer = Layer::hostRenderLayer(id);
    return layer && layer->hostRenderProgress(id, static_cast<float>(progress));
}

bool LayerProcessor::AORunning() const
{
    std::shared_ptr<Layer> l = currentLayer();
    return l && l->hostRenderRunning();
}

// ---- host requests and the start record ------------------------------------

void LayerProcessor::updateStartDisplayParameters()
{
    getSelectedStyle(m_startStyle);
    m_startDisplayOptions["shadows"] = isDisplayingShadows();
    m_startDisplayOptions["axes"] = isDisplaying("DisplaySketchAxes");
    m_startDisplayOptions["guides"] = !isDisplaying("HideConstructionGeometry");
    m_startDisplayOptions["section_cuts"] = isDisplaying("DisplaySectionCuts");
}

void LayerProcessor::getSelectedStyle(std::string& name) { name = hostView().selectedStyle(); }

bool LayerProcessor::isDisplayingShadows() { return hostView().displayingShadows(); }

bool LayerProcessor::isDisplaying(const std::string& key) { return hostView().displaying(key); }

float LayerProcessor::getFrameTime()
{
    if (m_iState == Restoring) {
        if (!m_bTimeRequested) return -1.0f;
        return hostView().pageTime(m_iStartPage, true);
    }
    std::shared_ptr<Layer> l = currentLayer();
    if (!l) return -1.0f;
    if (l->m_fFrameTime >= 0.0f) m_bTimeRequested = true;
    return l->m_fFrameTime;
}

const std::string& LayerProcessor::getStyleToAdd() const
{
    static const std::string none;
    if (m_iState == Restoring) return none;
    std::shared_ptr<Layer> l = currentLayer();
    if (!l) return none;
    return l->m_styleFile;
}

int LayerProcessor::getStyle() const
{
    if (m_iState != Restoring) {
        std::shared_ptr<Layer> l = currentLayer();
        return l ? l->m_iStyle : -1;
    }
    return hostView().styleIndex(m_startStyle);
}

void LayerProcessor::styleChanged()
{
    m_bStyleChangePending = false;
    std::shared_ptr<Layer> l = currentLayer();
    if (l && l->keepAfter()) updateStartDisplayParameters();
}

bool LayerProcessor::hasDisplayOption(const std::string& key) const
{
    if (m_iState == Restoring) return m_startDisplayOptions.count(key) != 0;
    std::shared_ptr<Layer> l = currentLayer();
    return l && l->m_iType == layertype::kImageStyle;
}

bool LayerProcessor::getDisplayOption(const std::string& key) const
{
    if (m_iState == Restoring) {
        auto it = m_startDisplayOptions.find(key);
        if (it == m_startDisplayOptions.end()) return false;
        const bool* b = std::any_cast<bool>(&it->second);
        return b && *b;
    }
    std::shared_ptr<Layer> l = currentLayer();
    if (!l || l->m_iType != layertype::kImageStyle) return false;
    // A style layer's option is the bool stored under the key in its parameters.
    auto it = l->m_parameters.find(key);
    if (it == l->m_parameters.end()) return false;
    const bool* b = std::any_cast<bool>(&it->second);
    return b && *b;
}

}  // namespace inkwave
