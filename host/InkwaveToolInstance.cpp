#include <GL/glew.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include "host/InkwaveToolInstance.h"

#include <cmath>
#include <string>

#include <wx/intl.h>
#include <wx/string.h>

#include "animation/animation_renderer.h"
#include "editor/LayerStackFrame.h"
#include "engine/Image.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "foundation/Matrix4x4.h"
#include "host/ExtensionModel.h"
#include "host/InkwaveTool.h"
#include "host/ruby_util.h"

using inkwave::LayerProcessor;

namespace {

bool contextCurrent() { return glXGetCurrentContext() != nullptr; }

unsigned int hostMajorVersion()
{
    return SketchUpExtension::m_instance ? SketchUpExtension::m_instance->m_host_version[0] : 0;
}

void log(const std::string& line)
{
    if (SketchUpExtension::m_instance) SketchUpExtension::m_instance->log(line);
}

std::string translate(const char* text)
{
    return std::string(wxGetTranslation(wxString::FromUTF8(text)).utf8_str());
}

void setStatusText(const std::string& text)
{
    const unsigned long sketchup = rb_const_protected(0, "Sketchup");
    if (!rb_is_nil(sketchup)) rb_pcall(sketchup, "status_text=", rb_utf8(text));
}

bool autoUpdateSetting(const std::shared_ptr<inkwave::LayerStackFrame>& frame)
{
    if (frame) return frame->autoUpdate();
    bool on = true;
    if (SketchUpExtension::m_instance)
        nk::get_param("auto_update", SketchUpExtension::m_instance->m_settings, on);
    return on;
}

// GL state the draw hook changes, put back on every path out of it.
class DrawStateGuard
{
public:
    explicit DrawStateGuard(bool shaders) : m_bShaders(shaders)
    {
        glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
        if (m_bShaders) {
            glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
            glUseProgram(0);
        }
        if (GLEW_ARB_framebuffer_object) {
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
        }
    }
    ~DrawStateGuard()
    {
        if (m_bShaders) glUseProgram(static_cast<GLuint>(m_program));
        if (m_drawFramebuffer != 0) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
        if (m_readFramebuffer != 0) glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
        glPopAttrib();
    }
    DrawStateGuard(const DrawStateGuard&) = delete;
    DrawStateGuard& operator=(const DrawStateGuard&) = delete;

private:
    bool m_bShaders;
    GLint m_program = 0;
    GLint m_drawFramebuffer = 0;
    GLint m_readFramebuffer = 0;
};

bool shadersAvailable() { return GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader; }

}  // namespace

InkwaveToolInstance::InkwaveToolInstance(InkwaveTool* tool, ExtensionModel* model)
    : SketchUpToolInstance(tool, model), m_texture(0), m_bStartPending(false), m_bSkipAutoStart(false),
      m_bGlewInitialized(false), m_bProcessorMovedView(false), m_bRestartAfterRun(false)
{
}

// No OpenGL context can be assumed here: the texture is deleted only from a
// draw (cleanupContext), never from the destructor.
InkwaveToolInstance::~InkwaveToolInstance() = default;

ExtensionModel* InkwaveToolInstance::model() const { return static_cast<ExtensionModel*>(m_model); }

std::shared_ptr<inkwave::LayerStack> InkwaveToolInstance::layerStack() const
{
    return model()->m_layerStack;
}

std::shared_ptr<LayerProcessor> InkwaveToolInstance::layerProcessor() const
{
    return model()->m_layerProcessor;
}

std::shared_ptr<inkwave::LayerStackFrame> InkwaveToolInstance::layerStackFrame() const
{
    return model()->m_layerStackFrame;
}

std::shared_ptr<inkwave::animation_renderer_t> InkwaveToolInstance::animationRenderer() const
{
    return model()->m_animationRenderer;
}

void InkwaveToolInstance::on_activate(unsigned long)
{
    ExtensionModel* m = model();
    // An announcement left from an earlier activation must not hold back the
    // run of this one (a batch run started meanwhile would never advance).
    m_bStartPending = false;
    m_bSkipAutoStart = false;
    const std::shared_ptr<LayerProcessor>& processor = m->m_layerProcessor;
    if (m->m_layerStackFrame && !m->m_layerStackFrame->IsShown() && !processor->usingAPI())
        m->m_layerStackFrame->Show(true);
    m->attachStackToWindow();
    m->m_layerStack->clearCache();
    if (!processor->usingAPI()) processor->makeDirty();
}

void InkwaveToolInstance::on_deactivate(unsigned long)
{
    ExtensionModel* m = model();
    // Without the tool's timer a running export would never be finished.
    if (m->m_animationRenderer && m->m_animationRenderer->m_state != inkwave::animation_renderer_t::StateIdle)
        m->m_animationRenderer->stop();
    if (m->m_layerStackFrame && m->m_layerStackFrame->IsShown()) {
        m->m_layerStackFrame->Show(false);
        m->m_layerProcessor->stop();
    }
}

void InkwaveToolInstance::on_suspend(unsigned long) {}

void InkwaveToolInstance::on_resume(unsigned long) { refreshViewport(); }

void InkwaveToolInstance::on_get_menu(unsigned long) {}

bool InkwaveToolInstance::auto_refresh() { return false; }

void InkwaveToolInstance::initContext()
{
    if (m_texture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_texture = name;
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_texture);
        glTexParameterf(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameterf(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    }
    if (!m_bGlewInitialized) {
        glewExperimental = GL_TRUE;
        glewInit();
        m_bGlewInitialized = true;
    }
}

void InkwaveToolInstance::cleanupContext()
{
    if (m_texture != 0 && contextCurrent()) {
        GLuint name = m_texture;
        glDeleteTextures(1, &name);
        m_texture = 0;
    }
}

void InkwaveToolInstance::on_draw(unsigned long)
{
    ExtensionModel* m = model();
    const std::shared_ptr<LayerProcessor> processor = m->m_layerProcessor;

    if (!processor->updateGLResolution()) log("updateGLResolution failed");

    // One host line, so that the host keeps its drawing state for the tool.
    const unsigned long activeModel = getActiveModel();
    if (!rb_is_nil(activeModel)) {
        const unsigned long view = rb_pcall(activeModel, "active_view");
        const unsigned long geom = rb_const_protected(0, "Geom");
        const unsigned long point3d = rb_is_nil(geom) ? rb_nil_value : rb_const_protected(geom, "Point3d");
        if (!rb_is_nil(view) && !rb_is_nil(point3d)) {
            const unsigned long a = rb_pcall(point3d, "new", rb_float(0.0), rb_float(0.0), rb_float(0.0));
            const unsigned long b = rb_pcall(point3d, "new", rb_float(1.0), rb_float(1.0), rb_float(1.0));
            rb_pcall(view, "draw_lines", a, b);
        }
    }

    // Without a current context there is nothing to draw into.
    if (!contextCurrent()) {
        log("on_draw without an OpenGL context");
        return;
    }

    initContext();

    // Projection of this draw.
    nk::math::matrix4x4<float> projection;
    if (hostMajorVersion() <= 16) {
        glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    } else if (shadersAvailable()) {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        if (program != 0) {
            const GLint mvp = glGetUniformLocation(program, "u_ModelViewProjectionMatrix");
            const GLint mv = glGetUniformLocation(program, "u_ModelViewMatrix");
            if (mvp != -1 && mv != -1) {
                nk::math::matrix4x4<float> mvpMatrix, mvMatrix;
                glGetUniformfv(program, mvp, mvpMatrix.data());
                glGetUniformfv(program, mv, mvMatrix.data());
                projection = mvMatrix.inverse() * mvpMatrix;
            }
        }
    }
    processor->setProjectionMatrix(projection);

    // GL state: saved now, restored on every path out of the hook.
    DrawStateGuard guard(shadersAvailable());

    const bool dirty = processor->isDirty();
    const bool multiPass = processor->multiPass();
    const int state = processor->getState();
    const bool running =
        state == inkwave::Started || state == inkwave::WaitingForHost || state == inkwave::Restoring;
    // A start announced before somebody else started the run is void.
    if (running) m_bStartPending = false;
    const bool autoUpdate = autoUpdateSetting(m->m_layerStackFrame);

    // Start decision: a start is announced on one draw (status text) and
    // made on the next.
    const bool considered = !running && (dirty || !multiPass);
    if (considered) {
        const bool rendererIdle =
            !m->m_animationRenderer || m->m_animationRenderer->m_state == inkwave::animation_renderer_t::StateIdle;
        // The draw after a run at a size of its own shows that run's picture
        // and holds back only a rerun of it; a change or an update asked for
        // meanwhile starts.
        const bool heldBack = m_bSkipAutoStart && !dirty && !processor->m_bForceUpdate;
        const bool wanted = rendererIdle && (processor->m_bForceUpdate || autoUpdate) && !heldBack;
        if (wanted) {
            if (m_bStartPending) {
                m_bStartPending = false;
                startProcessor();
            } else {
                setStatusText(translate("Processing") + ": 0%");
                m_bStartPending = true;
            }
        }
    }
    m_bSkipAutoStart = false;

    // A custom-size run draws its last picture before stepping, a viewport run after.
    const bool custom = processor->customResolution();
    if (custom) drawStackImage();

    const int before = processor->getState();
    if (!m_bStartPending) {
        const int r = processor->doWork();
        if (before == inkwave::WaitingForHost) m_bProcessorMovedView = true;
        if (r == inkwave::Idle) return;  // nothing drawn; the guard restores the state
        if (r == inkwave::Finished) {
            if (before != inkwave::Finished && processor->customResolution()) m_bSkipAutoStart = true;
            if (m_bRestartAfterRun) {
                processor->clearCache();
                processor->makeDirty();
            }
        }
    }
    if (!custom) drawStackImage();
}

void InkwaveToolInstance::drawStackImage()
{
    std::shared_ptr<inkwave::Image> image = model()->m_layerProcessor->getImage();
    if (!image || !image->isOk() || image->m_iChannels != 3 || m_texture == 0 || !contextCurrent()) return;
    const int iw = image->m_iWidth, ih = image->m_iHeight;
    if (iw < 1 || ih < 1) return;

    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const int w = vp[2], h = vp[3];
    if (w < 1 || h < 1) {  // an empty viewport draws nothing
        glPopAttrib();
        return;
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, w, 0, h);

    GLint unpackAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGB, iw, ih, 0, GL_RGB, GL_UNSIGNED_BYTE, image->m_pData);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);

    // Horizontal margin in texels keeps the picture's aspect ratio.
    const int c = static_cast<int>((static_cast<float>(ih) / (static_cast<float>(h) / static_cast<float>(w)) -
                                    static_cast<float>(iw)) * 0.5f);
    glBegin(GL_QUADS);
    glTexCoord2f(static_cast<float>(-c), 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(static_cast<float>(iw + c), 0.0f);
    glVertex2f(static_cast<float>(w), 0.0f);
    glTexCoord2f(static_cast<float>(iw + c), static_cast<float>(ih));
    glVertex2f(static_cast<float>(w), static_cast<float>(h));
    glTexCoord2f(static_cast<float>(-c), static_cast<float>(ih));
    glVertex2f(0.0f, static_cast<float>(h));
    glEnd();
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);

    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void InkwaveToolInstance::startProcessor()
{
    model()->m_layerProcessor->start(model()->m_layerStack, ParameterMap());
    runStarted();
}

void InkwaveToolInstance::runStarted()
{
    m_bProcessorMovedView = false;
    m_bRestartAfterRun = false;
    getViewInformation(m_viewInformation);
}

void InkwaveToolInstance::getViewInformation(std::vector<double>& out) const
{
    out.clear();
    const unsigned long view = getActiveView();
    if (rb_is_nil(view)) return;
    const unsigned long camera = rb_pcall(view, "camera");
    if (rb_is_nil(camera)) return;
    const unsigned long perspective = rb_pcall(camera, "perspective?");
    const char* vectors[] = {"eye", "direction", "up"};
    for (const char* name : vectors) {
        const unsigned long v = rb_pcall(camera, name);
        const char* axes[] = {"x", "y", "z"};
        for (const char* axis : axes) {
            double d = std::nan("");
            rb_to_double(rb_pcall(v, axis), d);
            out.push_back(d);
        }
    }
    out.push_back(rb_is_true(perspective) ? 1.0 : 0.0);
}

void InkwaveToolInstance::viewChanged()
{
    ExtensionModel* m = model();
    const std::shared_ptr<LayerProcessor>& processor = m->m_layerProcessor;
    if (m->m_animationRenderer && m->m_animationRenderer->m_state != inkwave::animation_renderer_t::StateIdle)
        return;
    const int state = processor->getState();
    // A batch run belongs to its caller: it is neither restarted nor turned
    // into an interactive one. Before its first step it takes the new view.
    if (processor->usingAPI()) {
        if (state == inkwave::Started) processor->clearCache();
        return;
    }
    // While the processor has the host show another style or scene, the
    // notifications are its own.
    const bool hostBusy = state == inkwave::WaitingForHost || state == inkwave::Restoring;
    if (m_bProcessorMovedView && !processor->canModifyViewPosition()) {
        std::vector<double> current;
        getViewInformation(current);
        bool same = current.size() == m_viewInformation.size();
        for (size_t i = 0; same && i < current.size(); ++i) same = current[i] == m_viewInformation[i];
        if (!same) {
            if (autoUpdateSetting(m->m_layerStackFrame)) {
                m_bRestartAfterRun = true;
                refreshViewport();
                processor->clearImages();
            } else {
                // No tool of that name exists: the host ends up with no tool.
                m->toggle_tool("NULL");
            }
            m_viewInformation = current;
            return;
        }
        if (hostBusy) return;
    }
    // A finished picture of several steps follows the host like any other;
    // its cached layers hold the view it was made from.
    if (!processor->multiPass() || !hostBusy) {
        processor->viewChanged();
        processor->makeDirty();
    }
}

void InkwaveToolInstance::on_timer()
{
    ExtensionModel* m = model();
    const std::shared_ptr<LayerProcessor> processor = m->m_layerProcessor;
    const std::shared_ptr<inkwave::animation_renderer_t> renderer = m->m_animationRenderer;

    // Animation frames.
    if (renderer) {
        if (renderer->m_state == inkwave::animation_renderer_t::StateFrameShown) {
            processor->viewChanged();
            startProcessor();
            refreshViewport();
            m_bStartPending = false;
        }
        renderer->doWork();
        if (renderer->m_state == inkwave::animation_renderer_t::StateRendering) {
            switch (processor->getState()) {
            case inkwave::Idle:
                renderer->stop();
                break;
            case inkwave::WaitingForHost:
                renderer->renderingProgress(std::min(99, static_cast<int>(processor->getProgress() * 100.0f)));
                break;
            case inkwave::Restoring:
                renderer->renderingProgress(99);
                break;
            case inkwave::Finished:
                renderer->renderingProgress(100);
                renderer->setImage(processor->getImage());
                break;
            default:
                break;
            }
            refreshViewport();
        }
    }

    // Host requests.
    const int state = processor->getState();
    if (state == inkwave::WaitingForHost || state == inkwave::Restoring) {
        applyHostRequests();
        return;
    }
    // A change made while a run was under way waits for a draw to start its
    // own run; asked for only when that draw would start it.
    const bool changedMeanwhile = processor->isDirty() &&
                                  (processor->m_bForceUpdate || autoUpdateSetting(m->m_layerStackFrame)) &&
                                  (!renderer || renderer->m_state == inkwave::animation_renderer_t::StateIdle);
    if (state == inkwave::Dirty || state == inkwave::Started || m_bStartPending || m_bSkipAutoStart ||
        changedMeanwhile)
        refreshViewport();
}

void InkwaveToolInstance::applyHostRequests()
{
    const std::shared_ptr<LayerProcessor> processor = model()->m_layerProcessor;
    const unsigned long activeModel = getActiveModel();
    if (rb_is_nil(activeModel)) return;
    const int state = processor->getState();

    // Scene time.
    const unsigned long pages = rb_pcall(activeModel, "pages");
    long long pageCount = 0;
    if (!rb_is_nil(pages)) rb_to_long_long(rb_pcall(pages, "count"), pageCount);
    const float time = processor->getFrameTime();
    if (time >= 0.0f) {
        if (pageCount > 0) rb_pcall(pages, "show_frame_at", rb_float(time));
        // A model without scenes cannot show another time: the run goes on
        // with the view as it is rather than waiting for ever.
        processor->m_bTimeChangePending = false;
    }

    // Style and display options.
    const unsigned long styles = rb_pcall(activeModel, "styles");
    const std::string file = processor->getStyleToAdd();
    const int index = processor->getStyle();
    if (index != -1 || !file.empty()) {
        if (!rb_is_nil(styles)) {
            if (file.empty()) {
                long long count = 0;
                rb_to_long_long(rb_pcall(styles, "count"), count);
                if (index >= 0 && index < count)
                    rb_pcall(styles, "selected_style=", rb_pcall(styles, "[]", rb_int(index)));
            } else {
                rb_pcall(styles, "add_style", rb_enc_str_new_2(file.c_str(), "UTF-8"), rb_true_value);
            }
        }
        const unsigned long shadowInfo = rb_pcall(activeModel, "shadow_info");
        const unsigned long options = rb_pcall(activeModel, "rendering_options");
        if (processor->hasDisplayOption("shadows") && !rb_is_nil(shadowInfo))
            rb_pcall(shadowInfo, "[]=", rb_utf8("DisplayShadows"), rb_bool(processor->getDisplayOption("shadows")));
        if (!rb_is_nil(options)) {
            if (processor->hasDisplayOption("axes"))
                rb_pcall(options, "[]=", rb_utf8("DisplaySketchAxes"), rb_bool(processor->getDisplayOption("axes")));
            if (processor->hasDisplayOption("guides"))
                rb_pcall(options, "[]=", rb_utf8("HideConstructionGeometry"),
                         rb_bool(!processor->getDisplayOption("guides")));
            if (hostMajorVersion() >= 15) {
                if (processor->hasDisplayOption("section_cuts"))
                    rb_pcall(options, "[]=", rb_utf8("DisplaySectionCuts"),
                             rb_bool(processor->getDisplayOption("section_cuts")));
                if (processor->hasDisplayOption("display_section_planes"))
                    rb_pcall(options, "[]=", rb_utf8("DisplaySectionPlanes"),
                             rb_bool(processor->getDisplayOption("display_section_planes")));
            }
        }
        processor->styleChanged();
    }

    // Unused styles go after a run with style layers, when the user asks so.
    if (state == inkwave::Restoring && layerStack()->hasStyleLayers()) {
        bool purge = false;
        if (SketchUpExtension::m_instance)
            nk::get_param("purge_styles", SketchUpExtension::m_instance->m_settings, purge);
        if (purge && !rb_is_nil(styles)) rb_pcall(styles, "purge_unused");
    }

    // The host redraws after a change it applies; this redraw also covers
    // hosts that do not, and a restore that had nothing left to apply, so
    // the run always reaches its next step.
    refreshViewport();
}
