#include "host/ExtensionModel.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <ostream>
#include <streambuf>
#include <stdexcept>
#include <system_error>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/string.h>

#include "animation/animation_renderer.h"
#include "editor/LayerStackFrame.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "host/LiveHostView.h"
#include "host/InkwaveToolInstance.h"
#include "host/SketchUpTool.h"
#include "host/param_parser.h"
#include "host/ruby_util.h"

using inkwave::LayerProcessor;
using inkwave::LayerStack;

namespace {

std::string translate(const char* text)
{
    return std::string(wxGetTranslation(wxString::FromUTF8(text)).utf8_str());
}

// Reads bytes where they lie (a stored project can be large: no copy), and
// seeks, so that readers can check counts against what is left.
class byte_view_buf_t : public std::streambuf
{
public:
    byte_view_buf_t(const char* data, size_t size)
    {
        char* p = const_cast<char*>(data);  // never written through
        setg(p, p, p + size);
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        const off_type size = egptr() - eback();
        const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : size;
        const off_type to = base + off;
        if (to < 0 || to > size) return pos_type(off_type(-1));
        setg(eback(), eback() + to, egptr());
        return pos_type(to);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

// Appends what is written to a byte vector (no intermediate copy).
class byte_append_buf_t : public std::streambuf
{
public:
    explicit byte_append_buf_t(std::vector<char>& bytes) : m_bytes(bytes) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        m_bytes.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* data, std::streamsize n) override
    {
        m_bytes.insert(m_bytes.end(), data, data + n);
        return n;
    }

private:
    std::vector<char>& m_bytes;
};

}  // namespace

ExtensionModel::ExtensionModel(SketchUpExtension* extension)
    : SketchUpExtensionModel(extension), m_batchCallback(rb_nil_value), m_batchData(rb_nil_value)
{
    m_layerStack = std::make_shared<LayerStack>();
    m_layerProcessor = std::make_shared<LayerProcessor>();

    // The window's resources load by relative path from the installation.
    std::error_code ec;
    if (extension && !extension->m_extension_folder.empty())
        std::filesystem::current_path(std::filesystem::u8path(extension->m_extension_folder), ec);
    if (ec && extension) extension->log("Unable to enter the extension folder: " + ec.message());

    // Windows exist only when the toolkit runs (it does not without a display).
    if (wxTheApp) m_layerStackFrame.reset(new inkwave::LayerStackFrame(nullptr));
    m_animationRenderer.reset(new inkwave::animation_renderer_t(m_layerStackFrame.get()));
    if (m_layerStackFrame) m_layerStackFrame->setAnimationRenderer(m_animationRenderer);

    m_layerProcessor->m_statusCallback = [this](int percent, const std::string& text) {
        updateProgress(percent, text);
    };
}

ExtensionModel::~ExtensionModel()
{
    abandonBatch("The render ended with its model (closed, or another model became active)", false);
    // The processor may outlive the record through other holders.
    if (m_layerProcessor) m_layerProcessor->m_statusCallback = nullptr;
    m_animationRenderer.reset();
    m_layerStackFrame.reset();
    m_layerProcessor.reset();
    m_layerStack.reset();
}

void ExtensionModel::init() {}

void ExtensionModel::cleanup()
{
    abandonBatch(translate("The render ended with its model (closed, or another model became active)"), false);
}

void ExtensionModel::notifyTool()
{
    if (!m_active_tool || !m_active_tool->m_tool || m_active_tool->m_tool->m_name != "Inkwave") return;
    static_cast<InkwaveToolInstance*>(m_active_tool)->viewChanged();
}

void ExtensionModel::on_layer_changed(unsigned long, unsigned long) { notifyTool(); }
void ExtensionModel::on_material_change(unsigned long, unsigned long) { notifyTool(); }
void ExtensionModel::on_material_remove(unsigned long, unsigned long) { notifyTool(); }
void ExtensionModel::on_shadow_info_changed(unsigned long, unsigned long) { notifyTool(); }
void ExtensionModel::on_view_changed(unsigned long) { notifyTool(); }

void ExtensionModel::set_file_data(const std::vector<char>& bytes)
{
    m_layerStack->clear();
    if (bytes.empty()) return;
    std::string error;
    try {
        byte_view_buf_t view(bytes.data(), bytes.size());
        std::istream in(&view);
        if (!m_layerStack->load(in)) error = "the stream is not a project this version reads";
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    if (error.empty()) return;
    // Left in the model untouched until the user changes the project.
    m_stored_project_unread = true;
    if (m_extension) m_extension->log("The project stored in the model could not be read: " + error);
}

void ExtensionModel::get_file_data(std::vector<char>& bytes)
{
    byte_append_buf_t sink(bytes);
    std::ostream out(&sink);
    m_layerStack->save(out);
    out.flush();
}

void ExtensionModel::updateProgress(int percent, const std::string& text)
{
    const unsigned long sketchup = rb_const_protected(0, "Sketchup");
    if (!rb_is_nil(sketchup)) rb_pcall(sketchup, "status_text=", rb_utf8(text));
    if (m_layerStackFrame) m_layerStackFrame->updateProgress(percent, text);
}

bool ExtensionModel::inkwaveToolActive() const
{
    return m_active_tool && m_active_tool->m_tool && m_active_tool->m_tool->m_name == "Inkwave";
}

void ExtensionModel::on_timer()
{
    if (inkwaveToolActive()) static_cast<InkwaveToolInstance*>(m_active_tool)->on_timer();
    if (rb_is_nil(m_batchCallback)) return;

    LayerProcessor& processor = *m_layerProcessor;
    // A run that ended without its picture tells the caller so (progress -1);
    // progress 1 comes once the picture is written, not while the host is
    // still being put back.
    if (processor.runFailed()) {
        endBatch(-1.0, processor.failureText().empty() ? translate("Stopped") : processor.failureText());
        return;
    }
    if (processor.getState() == inkwave::Finished) {
        endBatch(1.0);
        return;
    }
    // Only the product tool's redraws advance the run: without it the run
    // could never finish.
    if (!inkwaveToolActive()) {
        processor.stop();
        endBatch(-1.0, translate("Stopped: the Inkwave tool was switched off"));
        return;
    }
    const float progress = std::min(processor.getProgress(), 0.999f);
    const unsigned run = m_batchRun;
    const unsigned long answer = rb_pcall(m_batchCallback, "call", rb_float(progress), m_batchData);
    // The callback itself started, replaced or ended a render: that one is
    // not the one this answer was about.
    if (run != m_batchRun) return;
    if (!rb_is_true(answer)) {
        processor.stop();
        endBatch(-1.0, translate("Stopped by the caller"));
    }
}

void ExtensionModel::endBatch(double progress, const std::string& reason)
{
    const unsigned long callback = m_batchCallback;
    const unsigned long data = m_batchData;
    m_batchCallback = rb_nil_value;
    m_batchData = rb_nil_value;
    ++m_batchRun;
    if (progress < 0.0) reportBatchFailure(reason, true);
    rb_pcall(callback, "call", rb_float(progress), data);
}

void ExtensionModel::abandonBatch(const std::string& reason, bool tellUser)
{
    if (rb_is_nil(m_batchCallback)) return;
    const unsigned long callback = m_batchCallback;
    const unsigned long data = m_batchData;
    m_batchCallback = rb_nil_value;
    m_batchData = rb_nil_value;
    ++m_batchRun;
    reportBatchFailure(reason, tellUser);
    // Both stay referenced from @@BatchCallbacks until then.
    if (m_extension) m_extension->call_later(callback, -1.0, data);
}

void ExtensionModel::reportBatchFailure(const std::string& reason, bool tellUser)
{
    if (m_extension) m_extension->log("Batch render failed: " + reason);
    if (tellUser) {
        const unsigned long sketchup = rb_const_protected(0, "Sketchup");
        if (!rb_is_nil(sketchup)) rb_pcall(sketchup, "status_text=", rb_utf8(reason));
    }
}

void ExtensionModel::attachStackToWindow()
{
    if (!m_layerStackFrame) return;
    // A default preset that fills the stack is not the user's change.
    const bool unchanged = !stored_project_changed();
    m_layerStackFrame->setLayerProcessor(m_layerProcessor);
    m_layerStackFrame->setLayerStack(m_layerStack);
    if (unchanged) remember_unchanged_project();
}

std::string ExtensionModel::outputPath(const std::string& file) const
{
    const std::filesystem::path path = std::filesystem::u8path(file);
    if (file.empty() || !path.is_relative()) return file;
    std::error_code ec;
    std::filesystem::path base = std::filesystem::current_path(ec);
    // The extension makes its own folder the current one; a script that
    // chose another folder since keeps it.
    if (m_extension && !m_extension->m_start_folder.empty() &&
        (ec || base == std::filesystem::u8path(m_extension->m_extension_folder)))
        base = std::filesystem::u8path(m_extension->m_start_folder);
    return (base / path).u8string();
}

unsigned long ExtensionModel::applyEffect()
{
    toggle_tool("Inkwave");
    return rb_true_value;
}

unsigned long ExtensionModel::AOProgressCallback(unsigned long progress, unsigned long renderer)
{
    return inkwave::aoProgressReport(*m_layerProcessor, progress, renderer);
}

unsigned long ExtensionModel::renderFrameStart(unsigned long file_name, unsigned long options,
                                               unsigned long callback, unsigned long data)
{
    if (!rb_is_string(file_name)) throw ruby_error(ruby_error::type_error, "Expected string for filename");
    ParameterMap parameters;
    if (!rb_is_nil(options)) {
        if (!rb_is_hash(options)) throw ruby_error(ruby_error::type_error, "Expected hash for options");
        param_parser_t parser(&parameters);
        parser.parse(options);
    }
    auto it = parameters.find("resolution");
    if (it == parameters.end()) return rb_false_value;
    const sml::mat<int, 2, 1>* resolution = std::any_cast<sml::mat<int, 2, 1>>(&it->second);
    if (!resolution) return rb_false_value;

    parameters["resolution_x"] = (*resolution)[0];
    parameters["resolution_y"] = (*resolution)[1];
    std::string file;
    rb_to_std_string(file_name, file);
    parameters["output_image_file_name"] = outputPath(file);

    // The render it replaces can no longer finish; its caller is told so.
    abandonBatch(translate("Replaced by another render"), false);

    // A model's first render finds its stack empty: the default preset goes
    // in now (as the tool's activation would do), before the run counts its
    // steps, so that loading it does not turn the run into an interactive one.
    attachStackToWindow();
    // The picture is made from the view as it is now. The tool's activation
    // clears the cache too, but a tool that stays selected is not activated
    // again, and cached layers of several steps hold the view they ran on.
    m_layerStack->clearCache();
    m_layerProcessor->start(m_layerStack, parameters);
    m_batchCallback = callback;
    m_batchData = data;
    ++m_batchRun;

    // Referenced from the module so that the garbage collector keeps them.
    unsigned long callbacks = rb_nil_value;
    if (m_extension &&
        rb_eval_protected(m_extension->m_module_name + ".class_variable_get(:@@BatchCallbacks)", &callbacks) &&
        rb_is_array(callbacks)) {
        rb_array_push(callbacks, callback);
        rb_array_push(callbacks, data);
    }
    // Selecting the tool again while it is active would deactivate it first,
    // and that stops the run just started.
    const bool active = m_active_tool && m_active_tool->m_active && m_active_tool->m_tool &&
                        m_active_tool->m_tool->m_name == "Inkwave";
    if (!active) select_tool("Inkwave");
    // What the tool remembers of an earlier run (a restart asked for after
    // it, the camera it started from) is not this run's.
    auto tool = m_tools.find("Inkwave");
    if (tool != m_tools.end() && tool->second) static_cast<InkwaveToolInstance*>(tool->second.get())->runStarted();
    return rb_int(0);
}

unsigned long ExtensionModel::renderFramePause(unsigned long) { return rb_true_value; }

unsigned long ExtensionModel::renderFrameResume(unsigned long) { return rb_true_value; }

unsigned long ExtensionModel::renderFrameStop(unsigned long)
{
    m_layerProcessor->stop();
    return rb_true_value;
}
