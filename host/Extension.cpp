/*
 * Starts the extension and connects its Ruby module functions to the active model's record. init
 * sets up render settings, image handlers, layer info, the tool, the first module functions, the
 * @@BatchCallbacks class variable, the videos folder and an early picture reader; init_api adds
 * the batch render functions. Each module function runs inside rb_guard, fetches the record
 * through activeRecord and passes its Ruby arguments on, answering Ruby false when there is no
 * record.
 */
#include "host/Extension.h"

#include <filesystem>
#include <memory>
#include <string>

#include <wx/image.h>
#include <wx/log.h>

#include "animation/ao_render_settings.h"
#include "engine/LayerInfo.h"
#include "host/ExtensionModel.h"
#include "host/InkwaveTool.h"
#include "host/ruby_util.h"
#include "engine/PictureReader.h"
#include "layers/images/LayerImageUmbrafold.h"

namespace {

// The active model's record, made when it does not exist yet; empty without
// an open model. Held for the whole call (see hold_model).
std::shared_ptr<ExtensionModel> activeRecord()
{
    // Without an extension instance there is no record, so every module function answers false.
    SketchUpExtension* e = SketchUpExtension::m_instance.get();
    if (!e) return nullptr;
    // The cast relies on records coming from create_model, which builds ExtensionModel objects.
    return std::static_pointer_cast<ExtensionModel>(e->hold_model(e->active_model()));
}

}  // namespace

Extension::Extension() = default;

Extension::~Extension() = default;

void Extension::init()
{
    init_render_settings();
    {
        wxLogNull quiet;  // the PNG handler is registered already
        wxInitAllImageHandlers();
    }
    wxLog::EnableLogging(false);  // off the main thread this is per thread already
    inkwave::LayerInfo::init();
    register_tool(new InkwaveTool);
    // The last argument is the Ruby argument count, receiver excluded: 0 here and 2 for
    // AOProgressCallback, matching the parameters after self.
    define_module_function("applyEffect", reinterpret_cast<void*>(&Extension::applyEffect), 0);
    define_module_function("AOProgressCallback", reinterpret_cast<void*>(&Extension::AOProgressCallback), 2);
    // Starts @@BatchCallbacks empty; renderFrameStart pushes each callback and its data onto it so
    // that the garbage collector keeps them while a render runs.
    rb_eval_protected("module " + m_module_name + "\n  @@BatchCallbacks = Array.new\nend\n");
    // Introduces the extension to an installed Umbrafold add-on (its API is
    // initialised by the look-up).
    std::string edition;
    inkwave::LayerImageUmbrafold::umbrafoldVersionInstalled(edition, nullptr);
    const std::string documents = user_documents_folder();
    // u8path keeps the UTF-8 names intact; create_directories makes every missing level, leaves an
    // existing folder alone and throws if it cannot create one.
    m_videosFolder = (std::filesystem::u8path(documents) / (m_product_name + m_module_suffix) / "videos").u8string();
    std::filesystem::create_directories(std::filesystem::u8path(m_videosFolder));
    // The first picture of a session then finds a reader ready.
    inkwave::startPictureReaderAhead();
}

void Extension::cleanup() {}

void Extension::init_api()
{
    // Arities 4, 1, 1, 1 match the parameters after self; renderFrameStart takes the file name,
    // options, callback and data.
    define_module_function("renderFrameStart", reinterpret_cast<void*>(&Extension::renderFrameStart), 4);
    define_module_function("renderFramePause", reinterpret_cast<void*>(&Extension::renderFramePause), 1);
    define_module_function("renderFrameResume", reinterpret_cast<void*>(&Extension::renderFrameResume), 1);
    define_module_function("renderFrameStop", reinterpret_cast<void*>(&Extension::renderFrameStop), 1);
}

SketchUpExtensionModel* Extension::create_model() { return new ExtensionModel(this); }

SketchUpExtensionModel* Extension::active_model() { return SketchUpExtension::active_model(); }

// The receiver is not used: the effect applies to whichever model is active when Ruby calls.
unsigned long Extension::applyEffect(unsigned long)
{
    return rb_guard("applyEffect", []() -> unsigned long {
        const std::shared_ptr<ExtensionModel> record = activeRecord();
        return record ? record->applyEffect() : rb_false_value;
    });
}

unsigned long Extension::AOProgressCallback(unsigned long, unsigned long progress, unsigned long renderer)
{
    // Captures by reference so that the lambda reads progress and renderer; the record's answer
    // goes back to Ruby as it is.
    return rb_guard("AOProgressCallback", [&]() -> unsigned long {
        const std::shared_ptr<ExtensionModel> record = activeRecord();
        return record ? record->AOProgressCallback(progress, renderer) : rb_false_value;
    });
}

unsigned long Extension::renderFrameStart(unsigned long, unsigned long file_name, unsigned long options,
                                          unsigned long callback, unsigned long data)
{
    return rb_guard("renderFrameStart", [&]() -> unsigned long {
        // Argument errors come first, whether or not a model is open.
        if (!rb_is_string(file_name)) throw ruby_error(ruby_error::type_error, "Expected string for filename");
        const std::shared_ptr<ExtensionModel> record = activeRecord();
        return record ? record->renderFrameStart(file_name, options, callback, data) : rb_false_value;
    });
}

unsigned long Extension::renderFramePause(unsigned long, unsigned long value)
{
    return rb_guard("renderFramePause", [&]() -> unsigned long {
        const std::shared_ptr<ExtensionModel> record = activeRecord();
        return record ? record->renderFramePause(value) : rb_false_value;
    });
}

unsigned long Extension::renderFrameResume(unsigned long, unsigned long value)
{
    return rb_guard("renderFrameResume", [&]() -> unsigned long {
        const std::shared_ptr<ExtensionModel> record = activeRecord();
        return record ? record->renderFrameResume(value) : rb_false_value;
    });
}

// Ends the active model's run through its processor; the record answers true whatever the value.
unsigned long Extension::renderFrameStop(unsigned long, unsigned long value)
{
    return rb_guard("renderFrameStop", [&]() -> unsigned long {
        const std::shared_ptr<ExtensionModel> record = activeRecord();
        return record ? record->renderFrameStop(value) : rb_false_value;
    });
}
