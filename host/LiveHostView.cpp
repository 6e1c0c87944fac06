// The live host view: OpenGL of the host's current draw and the host's Ruby
// API, for every request of the engine and the layers.
#include "host/LiveHostView.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <filesystem>
#include <memory>
#include <string>

#include "animation/ao_render_settings.h"
#include "engine/LayerProcessor.h"
#include "host/PagesUtil.h"
#include "host/SketchUpExtension.h"
#include "host/ruby_util.h"

namespace inkwave {

namespace {

// Every OpenGL read below checks this first; without a current GLX context the GL calls would have
// nothing to act on.
bool contextCurrent() { return glXGetCurrentContext() != nullptr; }

// Same preparation before every read of the back buffer.
void prepareRead()
{
    // The reads always come from the back buffer; readPixels puts the caller's read buffer back
    // afterwards.
    glReadBuffer(GL_BACK);
    // Alignment 1 packs rows with no padding. A 5-pixel RGB row is 15 bytes, not 16, so the
    // caller's buffer must hold exactly width*height*components values.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFlush();
    // glFinish waits until the host's drawing has completed, so the read sees the finished frame
    // and not a partly drawn one.
    glFinish();
}

// Reads with the pack state the reads rely on, and puts the caller's back.
template <class T>
bool readPixels(int width, int height, GLenum format, GLenum type, T* out)
{
    // Empty sizes, a null buffer or no context fail before any GL state is touched, so there is
    // nothing to restore.
    if (!contextCurrent() || width < 1 || height < 1 || !out) return false;
    // These defaults are the GL initial values; they are what gets restored if a query leaves a
    // variable unchanged.
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0, readBuffer = GL_BACK;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    // Row length and skips are set to zero so that the rows land back to back from the start of
    // the buffer.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Errors the host left pending belong to the host, not to this read.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // prepareRead sets the pack alignment to 1 after the caller's alignment was saved above, so it
    // is restored as well.
    prepareRead();
    glReadPixels(0, 0, width, height, format, type, out);
    // Only the error from this read decides the result, since errors already pending were drained
    // before it.
    const bool ok = glGetError() == GL_NO_ERROR;
    // The caller's pack state and read buffer are restored whether or not the read succeeded.
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    return ok;
}

bool rubyTrue(unsigned long v) { return rb_is_true(v); }

// Calls a method on the active model. Nil comes back when there is no model, so callers only need
// a single nil check.
unsigned long modelMember(const char* name)
{
    const unsigned long model = getActiveModel();
    if (rb_is_nil(model)) return rb_nil_value;
    return rb_pcall(model, name);
}

bool respondsTo(unsigned long module, const char* method)
{
    return rb_is_true(rb_pcall(module, "respond_to?", rb_utf8(method)));
}

// The add-on's editions, most capable first.
struct Edition {
    const char* listName;
    const char* moduleName;
    int value;
};

// aoEdition tries these entries in this order, so when several editions are installed the first
// one listed wins.
const Edition kEditions[] = {
    {"Umbrafold Ex", "UmbrafoldEx", 2},
    {"Umbrafold Pro", "UmbrafoldPro", 1},
    {"Umbrafold Lite", "UmbrafoldLite", 0},
};

const char* const kClientName = "Inkwave";

// Falls back to the default module name when there is no extension object or it has no module name
// yet.
std::string extensionModuleName()
{
    if (SketchUpExtension::m_instance && !SketchUpExtension::m_instance->m_module_name.empty())
        return SketchUpExtension::m_instance->m_module_name;
    return "InkwaveEx";
}

void hashSet(unsigned long hash, const char* key, unsigned long value)
{
    rb_pcall(hash, "[]=", rb_utf8(key), value);
}

// The options Hash of a render, keys in the order the add-on has always had them.
unsigned long optionsHash(const AORenderOptions& o)
{
    // The Hash is built through Ruby's own Hash class, so keys keep their insertion order, which
    // is the order of the calls below.
    const unsigned long options = rb_pcall(rb_const_protected(0, "Hash"), "new");
    const unsigned long resolution = rb_new_array(2);
    rb_array_push(resolution, rb_int(o.width));
    rb_array_push(resolution, rb_int(o.height));
    hashSet(options, "resolution", resolution);
    if (!o.preset.empty()) hashSet(options, "preset", rb_utf8(o.preset));
    // Without parameters only resolution and, if set, preset are sent, and the add-on keeps its
    // own values for everything else.
    if (!o.parameters) return options;
    // A render mode of -1 leaves the key out entirely.
    if (o.renderMode != -1) hashSet(options, "render_mode", rb_int(o.renderMode));
    hashSet(options, "occlusion_distance", rb_float(o.occlusionDistance));
    hashSet(options, "lens_radius", rb_float(o.lensRadius));
    hashSet(options, "bump_scale", rb_float(o.bumpScale));
    const unsigned long background = rb_new_array(3);
    // One float is pushed for each element of o.background, whatever its length.
    for (float c : o.background) rb_array_push(background, rb_float(c));
    hashSet(options, "background_color", background);
    hashSet(options, "quality", rb_int(o.quality));
    // Flags are sent as the integers 0 and 1, not as Ruby booleans.
    hashSet(options, "shadow_enabled", rb_int(o.shadowEnabled ? 1 : 0));
    hashSet(options, "shadow_contrast", rb_float(o.shadowContrast));
    hashSet(options, "shadow_softness", rb_float(o.shadowSoftness));
    hashSet(options, "opacity", rb_float(o.opacity));
    hashSet(options, "gain", rb_float(o.gain));
    hashSet(options, "cuts_enabled", rb_int(o.cutsEnabled ? 1 : 0));
    return options;
}

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

// The size comes from the current GL viewport, the width and height in vp[2] and vp[3]. The
// outputs are left untouched when there is no context.
bool LiveHostView::viewportSize(int& width, int& height)
{
    if (!contextCurrent()) return false;
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    width = vp[2];
    height = vp[3];
    return true;
}

bool LiveHostView::readColour(int width, int height, unsigned char* rgb)
{
    return readPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

bool LiveHostView::readDepth(int width, int height, unsigned char* depth)
{
    return readPixels(width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, depth);
}

bool LiveHostView::readDepthFloat(int width, int height, float* depth)
{
    return readPixels(width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
}

// Logs the framebuffer bindings and the pack state that affect reads. Without a context, or
// without framebuffer objects, each value is logged as 0 rather than skipped, so the log keeps the
// same lines.
void LiveHostView::logReadState()
{
    GLint draw = 0, read = 0;
    const bool current = contextCurrent();
    if (current && GLEW_ARB_framebuffer_object) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    log("GL_DRAW_FRAMEBUFFER_BINDING " + std::to_string(draw));
    log("GL_READ_FRAMEBUFFER_BINDING " + std::to_string(read));
    static const struct {
        const char* name;
        GLenum key;
    } states[] = {
        {"GL_PACK_SWAP_BYTES ", GL_PACK_SWAP_BYTES},   {"GL_PACK_LSB_FIRST ", GL_PACK_LSB_FIRST},
        {"GL_PACK_ROW_LENGTH ", GL_PACK_ROW_LENGTH},   {"GL_PACK_IMAGE_HEIGHT ", GL_PACK_IMAGE_HEIGHT},
        {"GL_PACK_SKIP_ROWS ", GL_PACK_SKIP_ROWS},     {"GL_PACK_SKIP_PIXELS ", GL_PACK_SKIP_PIXELS},
        {"GL_PACK_SKIP_IMAGES ", GL_PACK_SKIP_IMAGES}, {"GL_PACK_ALIGNMENT ", GL_PACK_ALIGNMENT},
        {"GL_READ_BUFFER ", GL_READ_BUFFER},
    };
    for (const auto& s : states) {
        GLint v = 0;
        if (current) glGetIntegerv(s.key, &v);
        log(s.name + std::to_string(v));
    }
}

// Both outputs are zeroed first, so no model, no view or a value that cannot be read all leave 0
// and not stale numbers.
void LiveHostView::viewSize(int& width, int& height)
{
    width = 0;
    height = 0;
    const unsigned long model = getActiveModel();
    if (rb_is_nil(model)) return;
    const unsigned long view = rb_pcall(model, "active_view");
    if (rb_is_nil(view)) return;
    long long w = 0, h = 0;
    if (rb_to_long_long(rb_pcall(view, "vpwidth"), w)) width = static_cast<int>(w);
    if (rb_to_long_long(rb_pcall(view, "vpheight"), h)) height = static_cast<int>(h);
}

void LiveHostView::writeImage(const std::string& utf8File, int width, int height)
{
    const unsigned long model = getActiveModel();
    if (rb_is_nil(model)) return;
    const unsigned long view = rb_pcall(model, "active_view");
    if (rb_is_nil(view)) return;
    // Nothing happens when there is no model or view. The fourth argument is passed as Ruby true.
    rb_pcall(view, "write_image", rb_enc_str_new_2(utf8File.c_str(), "UTF-8"), rb_int(width),
             rb_int(height), rb_true_value);
}

int LiveHostView::selectedPage() { return getSelectedPage(); }

float LiveHostView::pageTime(int page, bool includeOwnDelay)
{
    // Returns -1 with no model, so callers can tell that apart from a valid time of 0.
    if (rb_is_nil(getActiveModel())) return -1.0f;
    return getPageTime(page, includeOwnDelay);
}

// Returns an empty name when there are no styles, no selected style or the name cannot be read.
std::string LiveHostView::selectedStyle()
{
    std::string name;
    const unsigned long styles = modelMember("styles");
    if (rb_is_nil(styles)) return name;
    const unsigned long style = rb_pcall(styles, "selected_style");
    if (!rb_is_nil(style)) rb_to_std_string(rb_pcall(style, "name"), name);
    return name;
}

// Linear search by name that returns the first match. -1 when styles or their count cannot be
// read, or when no name matches.
int LiveHostView::styleIndex(const std::string& name)
{
    const unsigned long styles = modelMember("styles");
    if (rb_is_nil(styles)) return -1;
    long long n = 0;
    if (!rb_to_long_long(rb_pcall(styles, "count"), n)) return -1;
    for (long long i = 0; i < n; ++i) {
        const unsigned long style = rb_pcall(styles, "[]", rb_int(i));
        std::string s;
        if (!rb_is_nil(style) && rb_to_std_string(rb_pcall(style, "name"), s) && s == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool LiveHostView::displayingShadows()
{
    const unsigned long info = modelMember("shadow_info");
    if (rb_is_nil(info)) return false;
    // Only a truthy "DisplayShadows" entry of shadow_info counts; a nil or missing entry reads as
    // false.
    return rubyTrue(rb_pcall(info, "[]", rb_utf8("DisplayShadows")));
}

bool LiveHostView::displaying(const std::string& key)
{
    const unsigned long options = modelMember("rendering_options");
    if (rb_is_nil(options)) return false;
    return rubyTrue(rb_pcall(options, "[]", rb_utf8(key)));
}

bool LiveHostView::modelFolder(std::string& folder)
{
    std::filesystem::path p;
    if (!getActiveModelFolder(p)) return false;
    folder = p.u8string();
    return true;
}

// scene counts from 1, so scene 1 reads pages[0]. The page's style is found in the styles list by
// comparing VALUEs, which means the same Ruby object and not an equal one. Any nil along the way
// gives -1.
int LiveHostView::sceneStyleIndex(int scene)
{
    const unsigned long model = getActiveModel();
    if (rb_is_nil(model)) return -1;
    const unsigned long pages = rb_pcall(model, "pages");
    if (rb_is_nil(pages)) return -1;
    const unsigned long page = rb_pcall(pages, "[]", rb_int(scene - 1));
    if (rb_is_nil(page)) return -1;
    const unsigned long style = rb_pcall(page, "style");
    if (rb_is_nil(style)) return -1;
    const unsigned long styles = rb_pcall(model, "styles");
    long long count = 0;
    if (rb_is_nil(styles) || !rb_to_long_long(rb_pcall(styles, "count"), count)) return -1;
    for (long long i = 0; i < count; ++i)
        if (rb_pcall(styles, "[]", rb_int(i)) == style)  // the very same object
            return static_cast<int>(i);
    return -1;
}

bool LiveHostView::resourceFolder(std::string& folder)
{
    const unsigned long sketchup = rb_const_protected(0, "Sketchup");
    if (rb_is_nil(sketchup)) return false;
    // The resource path is asked for with an empty string; false when the answer is nil or not a
    // string.
    const unsigned long answer = rb_pcall(sketchup, "get_resource_path", rb_utf8(std::string()));
    return !rb_is_nil(answer) && rb_to_std_string(answer, folder);
}

std::string LiveHostView::extensionFolder()
{
    return SketchUpExtension::m_instance ? SketchUpExtension::m_instance->m_extension_folder : std::string();
}

bool LiveHostView::temporaryFolder(std::string& folder)
{
    if (!SketchUpExtension::m_instance) return false;
    folder = SketchUpExtension::m_instance->m_tmp_folder;
    return true;
}

unsigned int LiveHostView::hostMajorVersion()
{
    // Element 0 is the major number that parse_host_version stored at start-up; 0 when there is no
    // extension object.
    return SketchUpExtension::m_instance ? SketchUpExtension::m_instance->m_host_version[0] : 0u;
}

void LiveHostView::log(const std::string& line)
{
    if (SketchUpExtension::m_instance) SketchUpExtension::m_instance->log(line);
}

// An edition counts only when the host lists it among its extensions and its module answers
// initializeAPI. The first such edition is initialised with the client name and nil, its module
// name is written out, and its value (2, 1 or 0) is returned; -1 when none matches.
int LiveHostView::aoEdition(std::string& moduleName)
{
    const unsigned long sketchup = rb_const_protected(0, "Sketchup");
    if (rb_is_nil(sketchup)) return -1;
    const unsigned long extensions = rb_pcall(sketchup, "extensions");
    if (rb_is_nil(extensions)) return -1;
    for (const Edition& edition : kEditions) {
        if (rb_is_nil(rb_pcall(extensions, "[]", rb_utf8(edition.listName)))) continue;
        const unsigned long module = rb_const_protected(0, edition.moduleName);
        if (rb_is_nil(module) || !respondsTo(module, "initializeAPI")) continue;
        rb_pcall(module, "initializeAPI", rb_utf8(kClientName), rb_nil_value);
        moduleName = edition.moduleName;
        return edition.value;
    }
    return -1;
}

bool LiveHostView::aoOffersPresets(const std::string& moduleName)
{
    const unsigned long module = rb_const_protected(0, moduleName.c_str());
    return !rb_is_nil(module) && respondsTo(module, "getPresets");
}

// Presets are appended to the vector, which is not cleared first. Entries that are not strings are
// skipped, and the loop stops at 100000 whatever count reports.
bool LiveHostView::aoPresets(const std::string& moduleName, std::vector<std::string>& presets)
{
    if (!aoOffersPresets(moduleName)) return false;
    const unsigned long list = rb_pcall(rb_const_protected(0, moduleName.c_str()), "getPresets");
    long long count = 0;
    if (rb_is_nil(list) || !rb_to_long_long(rb_pcall(list, "count"), count)) return false;
    for (long long i = 0; i < count && i < 100000; ++i) {
        std::string value;
        if (rb_to_std_string(rb_pcall(list, "at", rb_int(i)), value)) presets.push_back(value);
    }
    return true;
}

std::vector<std::string> LiveHostView::aoRenderModes()
{
    std::vector<std::string> modes;
    for (const wxString& mode : g_render_modes) modes.push_back(utf8(mode));
    return modes;
}

std::vector<std::string> LiveHostView::aoQualities()
{
    std::vector<std::string> qualities;
    for (const quality_t& q : g_qualities) qualities.push_back(utf8(q.label));
    return qualities;
}

bool LiveHostView::aoRenderStart(const std::string& moduleName, const std::string& outputFile,
                                 const AORenderOptions& options, int rendererId, long long& started)
{
    const unsigned long module = rb_const_protected(0, moduleName.c_str());
    const unsigned long path = rb_enc_str_new_2(outputFile.c_str(), "UTF-8");
    const unsigned long hash = optionsHash(options);
    // The module body's value is the Method object it stores.
    unsigned long handle = rb_nil_value;
    // The script stores a Method for the extension module's AOProgressCallback in a class variable
    // and leaves it as the body's value, and that value is the handle passed as the progress
    // callback.
    const std::string script = "module ::" + extensionModuleName() + "\n" +
                               "@@AORenderProgressCallbackHandle = method(:AOProgressCallback) \n" + "end";
    rb_eval_protected(script, &handle);

    // initializeAPI is called again before each render, with the same arguments aoEdition uses.
    rb_pcall(module, "initializeAPI", rb_utf8(kClientName), rb_nil_value);
    const unsigned long result = rb_pcall(module, "renderFrameStart", path, hash, handle, rb_int(rendererId));
    // false, and anything else that is not a number, means no render.
    return !rb_is_false(result) && rb_is_integer(result) && rb_to_long_long(result, started);
}

unsigned long aoProgressReport(LayerProcessor& processor, unsigned long progress, unsigned long rendererId)
{
    // A report whose renderer is no number belongs to no render; a progress
    // that is no number counts as none.
    long long id = 0;
    // rendererId is the render's number that the processor matches against; if it cannot be read
    // as an integer, the answer is false at once.
    if (!rb_to_long_long(rendererId, id)) return rb_false_value;
    double p = 0.0;
    // If the conversion fails, p keeps 0.0.
    rb_to_double(progress, p);
    return rb_bool(processor.AOProgressCallback(p, id));
}

// Each call installs a new LiveHostView as the default through setDefaultHostView.
void installLiveHostView() { setDefaultHostView(std::make_shared<LiveHostView>()); }

}  // namespace inkwave
