// The live host view: the current OpenGL context of the host's draw and the
// host's Ruby API. Nothing else in the engine calls OpenGL or the host.
#include <GL/glew.h>
#include <GL/glx.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "engine/HostView.h"
#include "host/PagesUtil.h"
#include "host/SketchUpExtension.h"
#include "host/ruby_util.h"

namespace inkwave {

namespace {

// Every GL call below is guarded by this test. Without a current context, GL calls have nothing to
// act on.
bool contextCurrent() { return glXGetCurrentContext() != nullptr; }

void log(const std::string& line)
{
    // Lines are dropped while no extension instance exists.
    if (SketchUpExtension::m_instance) SketchUpExtension::m_instance->log(line);
}

// Same preparation before every read of the back buffer.
void prepareRead()
{
    // Reads from the back buffer with a pack alignment of 1, so rows lie tight. A 3-pixel RGB row
    // takes 9 bytes, not 12. glFinish waits for drawing to complete before the read.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFlush();
    glFinish();
}

// Reads with the pack state the reads rely on, and puts the caller's back.
template <class T>
bool readPixels(int width, int height, GLenum format, GLenum type, T* out)
{
    // `out` must hold width x height pixels of the requested format and type.
    if (!contextCurrent() || width < 1 || height < 1 || !out) return false;
    // Saved here and restored after the read, so the host's pack state and read buffer come back
    // unchanged.
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0, readBuffer = GL_BACK;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    // With zero row length and skips, the pixels start at the buffer's origin and each row is
    // width pixels long.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Errors the host left pending belong to the host, not to this read.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // Sets the alignment and read buffer after they were saved, so the restore below undoes these
    // changes too.
    prepareRead();
    glReadPixels(0, 0, width, height, format, type, out);
    // Only errors from this read count, because up to 16 pending errors were drained above.
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    return ok;
}

bool rubyTrue(unsigned long v) { return rb_is_true(v); }

class LiveHostView : public HostView {
public:
    // GL_VIEWPORT holds x, y, width and height. Without a context this returns false and leaves
    // both outputs untouched.
    bool viewportSize(int& width, int& height) override
    {
        if (!contextCurrent()) return false;
        GLint vp[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, vp);
        width = vp[2];
        height = vp[3];
        return true;
    }

    bool readColour(int width, int height, unsigned char* rgb) override
    {
        return readPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }

    bool readDepth(int width, int height, unsigned char* depth) override
    {
        // GL converts depth to 0–255 for GL_UNSIGNED_BYTE. readDepthFloat asks for GL_FLOAT
        // instead.
        return readPixels(width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, depth);
    }

    bool readDepthFloat(int width, int height, float* depth) override
    {
        return readPixels(width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    }

    void logReadState() override
    {
        GLint draw = 0, read = 0;
        const bool current = contextCurrent();
        // Framebuffer bindings are queried only with a current context and the extension.
        // Otherwise they are logged as 0.
        if (current && GLEW_ARB_framebuffer_object) {
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        }
        log("GL_DRAW_FRAMEBUFFER_BINDING " + std::to_string(draw));
        log("GL_READ_FRAMEBUFFER_BINDING " + std::to_string(read));
        // Each name ends in a space so the value follows it on the same line.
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
            // Without a context every value logs as 0, so the log still lists each state.
            if (current) glGetIntegerv(s.key, &v);
            log(s.name + std::to_string(v));
        }
    }

    // Size of the host's view as Ruby reports it, not GL's viewport. The outputs are zeroed first,
    // so a missing model or view, or a value that does not convert, leaves 0.
    void viewSize(int& width, int& height) override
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

    void writeImage(const std::string& utf8File, int width, int height) override
    {
        const unsigned long model = getActiveModel();
        if (rb_is_nil(model)) return;
        const unsigned long view = rb_pcall(model, "active_view");
        if (rb_is_nil(view)) return;
        // Asks the active view to write the image at width x height, with the path as a UTF-8 Ruby
        // string. With no model or view nothing is written, and nothing is reported.
        rb_pcall(view, "write_image", rb_enc_str_new_2(utf8File.c_str(), "UTF-8"), rb_int(width),
                 rb_int(height), rb_true_value);
    }

    int selectedPage() override { return getSelectedPage(); }

    float pageTime(int page, bool includeOwnDelay) override
    {
        // Returns -1 when there is no active model.
        if (rb_is_nil(getActiveModel())) return -1.0f;
        return getPageTime(page, includeOwnDelay);
    }

    std::string selectedStyle() override
    {
        std::string name;
        const unsigned long styles = modelMember("styles");
        if (rb_is_nil(styles)) return name;
        const unsigned long style = rb_pcall(styles, "selected_style");
        // The name stays empty when there are no styles or no selected style.
        if (!rb_is_nil(style)) rb_to_std_string(rb_pcall(style, "name"), name);
        return name;
    }

    int styleIndex(const std::string& name) override
    {
        const unsigned long styles = modelMember("styles");
        if (rb_is_nil(styles)) return -1;
        long long n = 0;
        // A linear search by name that returns the first matching index. It returns -1 when the
        // name is absent or the count is not an integer.
        if (!rb_to_long_long(rb_pcall(styles, "count"), n)) return -1;
        for (long long i = 0; i < n; ++i) {
            const unsigned long style = rb_pcall(styles, "[]", rb_int(i));
            std::string s;
            if (!rb_is_nil(style) && rb_to_std_string(rb_pcall(style, "name"), s) && s == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    bool displayingShadows() override
    {
        const unsigned long info = modelMember("shadow_info");
        if (rb_is_nil(info)) return false;
        return rubyTrue(rb_pcall(info, "[]", rb_utf8("DisplayShadows")));
    }

    bool displaying(const std::string& key) override
    {
        const unsigned long options = modelMember("rendering_options");
        if (rb_is_nil(options)) return false;
        // The key goes to rendering_options[] as a UTF-8 Ruby string, and the result is read with
        // Ruby truthiness.
        return rubyTrue(rb_pcall(options, "[]", rb_utf8(key)));
    }

    bool modelFolder(std::string& folder) override
    {
        std::filesystem::path p;
        // `folder` is left untouched when there is no model folder.
        if (!getActiveModelFolder(p)) return false;
        folder = p.u8string();
        return true;
    }

private:
    static unsigned long modelMember(const char* name)
    {
        // With no active model this returns nil, so callers need only one nil check.
        const unsigned long model = getActiveModel();
        if (rb_is_nil(model)) return rb_nil_value;
        return rb_pcall(model, name);
    }
};

std::shared_ptr<HostView>& installed()
{
    // Empty until setHostView installs a view.
    static std::shared_ptr<HostView> view;
    return view;
}

}  // namespace

HostView& hostView()
{
    static LiveHostView live;
    const std::shared_ptr<HostView>& v = installed();
    // An installed view takes precedence. setHostView(nullptr) goes back to the live host view.
    return v ? *v : static_cast<HostView&>(live);
}

void setHostView(std::shared_ptr<HostView> view) { installed() = std::move(view); }

}  // namespace inkwave
