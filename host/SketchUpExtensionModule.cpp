// The extension's Ruby module: the embedded script of observers and the
// tool, and the module functions through which the host calls in.
#define RUBY_DONT_SUBST
#include <ruby.h>

#include <memory>
#include <string>
#include <vector>

#include "host/SketchUpExtension.h"
#include "host/SketchUpExtensionModel.h"
#include "host/SketchUpToolInstance.h"
#include "host/crash_handler.h"
#include "host/ruby_util.h"
#include "host/web_logger.h"

namespace {

// Answers the single extension instance, or null. Every handler checks for null before using it.
SketchUpExtension* ext()
{
    return SketchUpExtension::m_instance.get();
}

// Looks up the record of a given host model without creating one.
SketchUpExtensionModel* record_of(unsigned long model)
{
    SketchUpExtension* e = ext();
    return e ? e->find_model(model) : nullptr;
}

// Handlers of notifications for the record of the model named by the host.
template <class F>
unsigned long on_named_model(const char* where, unsigned long model, F&& hook)
{
    // Answers Ruby false when the named model has no record. Otherwise it holds a shared owner
    // across the hook, so the record survives even if the hook leads to its removal.
    return rb_guard(where, [&]() -> unsigned long {
        SketchUpExtensionModel* record = record_of(model);
        if (!record)
            return Qfalse;
        const std::shared_ptr<SketchUpExtensionModel> held = ext()->hold_model(record);
        hook(record);
        return Qtrue;
    });
}

// Handlers of notifications for the active model's record.
template <class F>
unsigned long on_active_model(const char* where, F&& hook)
{
    // Unlike on_named_model, this uses init_model, so a notification can create the active model's
    // record before the hook runs. When it does, init_model first writes and drops the other
    // records.
    return rb_guard(where, [&]() -> unsigned long {
        SketchUpExtension* e = ext();
        SketchUpExtensionModel* record = e ? e->init_model() : nullptr;
        if (!record)
            return Qfalse;
        const std::shared_ptr<SketchUpExtensionModel> held = e->hold_model(record);
        hook(record);
        return Qtrue;
    });
}

// Maps the Ruby tool object to its instance and keeps that instance's record alive for the call.
// The instance's answer is passed back to Ruby unchanged, and an unknown tool answers false.
template <class F>
unsigned long on_tool(const char* where, unsigned long tool, F&& call)
{
    return rb_guard(where, [&]() -> unsigned long {
        SketchUpExtension* e = ext();
        SketchUpToolInstance* instance = e ? e->tool_instance_by_tool(tool) : nullptr;
        if (!instance)
            return Qfalse;
        // The record owns its tool instances.
        const std::shared_ptr<SketchUpExtensionModel> held = e->hold_model(instance->model());
        return call(instance);
    });
}

}  // namespace

// ---- Ruby module -----------------------------------------------------------

void SketchUpExtension::define_module_function(const char* name, void* function, int argc)
{
    (rb_define_module_function)(m_module, name, reinterpret_cast<VALUE (*)(ANYARGS)>(function), argc);
}

// Builds the Ruby source of the module: one class per observer plus the Tool class, a menu helper,
// and startup code. Each class includes the module so that its callbacks reach the module
// functions of the same names.
std::string SketchUpExtension::observer_script() const
{
    const std::string& m = m_module_name;
    std::string s = "# encoding: utf-8\nmodule ::" + m + "\n";
    // Each class gets its base class when one is given, the include line and its one-line methods,
    // indented under the module.
    auto observer = [&](const char* name, const char* base, const std::vector<std::string>& methods) {
        s += "  class " + std::string(name) + (base ? std::string(" < ") + base : std::string()) + "\n";
        s += "    include " + m + "\n";
        for (const std::string& def : methods)
            s += "    " + def + "\n";
        s += "  end\n";
    };
    // expectsStartupModelNotifications answers true so that the host also sends onNewModel or
    // onOpenModel for the model that is open at startup, and that model then gets a record.
    observer("AppObserver", "Sketchup::AppObserver",
             {"def expectsStartupModelNotifications; return true; end",
              "def onNewModel(app); newModel(app); end", "def onOpenModel(model); openModel(model); end",
              "def onActivateModel(model); activateModel(model); end", "def onQuit(); quit(); end"});
    observer("ModelObserver", "Sketchup::ModelObserver",
             {"def onPreSaveModel(model); preSaveModel(model); end",
              "def onSaveModel(model); saveModel(model); end",
              "def onActivePathChanged(model); activePathChanged(model); end",
              "def onDeleteModel(model); deleteModel(model); end", "def onEraseAll(model); eraseAll(model); end",
              "def onExplode(model); explode(model); end",
              "def onTransactionAbort(model); transactionAbort(model); end",
              "def onTransactionCommit(model); transactionCommit(model); end",
              "def onTransactionEmpty(model); transactionEmpty(model); end",
              "def onTransactionRedo(model); transactionRedo(model); end",
              "def onTransactionStart(model); transactionStart(model); end",
              "def onTransactionUndo(model); transactionUndo(model); end"});
    observer("EntitiesObserver", "Sketchup::EntitiesObserver",
             {"def onElementAdded(entities, entity); elementAdded(entities, entity); end",
              "def onElementModified(entities, entity); elementModified(entities, entity); end",
              "def onElementRemoved(entities, entity_id); elementRemoved(entities, entity_id); end",
              "def onActiveSectionPlaneChanged(entities); activeSectionPlaneChanged(entities); end"});
    observer("LayersObserver", "Sketchup::LayersObserver",
             {"def onLayerChanged(layers, layer); layerChanged(layers, layer); end"});
    observer("MaterialsObserver", "Sketchup::MaterialsObserver",
             {"def onMaterialChange(materials, material); materialChange(materials, material); end",
              "def onMaterialRemove(materials, material); materialRemove(materials, material); end"});
    observer("ShadowInfoObserver", "Sketchup::ShadowInfoObserver",
             {"def onShadowInfoChanged(shadow_info, type); shadowInfoChanged(shadow_info, type); end"});
    observer("RenderingOptionsObserver", "Sketchup::RenderingOptionsObserver",
             {"def onRenderingOptionsChanged(rendering_options, type); "
              "renderingOptionsChanged(rendering_options, type); end"});
    observer("ToolsObserver", "Sketchup::ToolsObserver",
             {"def onActiveToolChanged(tools, tool_name, tool_id); activeToolChanged(tools, tool_name, tool_id); end",
              "def onToolStateChanged(tools, tool_name, tool_id, tool_state); "
              "toolStateChanged(tools, tool_name, tool_id, tool_state); end"});
    // The ViewObserver remembers the model that was active when it was created and passes it as
    // the first argument, because onViewChanged gives only the view.
    observer("ViewObserver", "Sketchup::ViewObserver",
             {"def initialize; @model = Sketchup.active_model; end",
              "def onViewChanged(view); viewChanged(@model, view); end"});
    // Tool has no base class. activate stores the active view, and every callback passes self so
    // the native side can find the instance from the tool object.
    observer("Tool", nullptr,
             {"def initialize; @view = nil; end",
              "def activate; @view = Sketchup.active_model.active_view; toolActivate(self, @view); end",
              "def deactivate(view); toolDeactivate(self, view); end",
              "def suspend(view); toolSuspend(self, view); end", "def resume(view); toolResume(self, view); end",
              "def draw(view); toolDraw(self, view); end", "def getMenu(menu); toolGetMenu(self, menu); end"});
    // add_menu_item adds an item whose block sends func with args to the module. The validation
    // proc shows a check mark when checked is nonzero.
    s += "  def self.add_menu_item(menu, name, checked, func, args)\n"
         "    item = menu.add_item(name) { send(func, args) }\n"
         "    if checked != 0\n"
         "      menu.set_validation_proc(item) { MF_CHECKED }\n"
         "    else\n"
         "      menu.set_validation_proc(item) { MF_UNCHECKED }\n"
         "    end\n"
         "  end\n";
    // The startup code registers the app observer, creates the shared entities observer and the
    // @@Tools and @@Models hashes, and starts a repeating 0.1-second timer. That timer calls
    // onTimer about ten times a second.
    s += "  Sketchup.add_observer(AppObserver.new)\n"
         "  @@EntitiesObserver = EntitiesObserver.new\n"
         "  @@Tools = Hash.new\n"
         "  @@Models = Hash.new\n"
         "  @@timer_id = UI.start_timer(0.1, true) { onTimer() }\n";
    s += "end\n";
    return s;
}

// ---- module functions ------------------------------------------------------

unsigned long SketchUpExtension::newModel(unsigned long, unsigned long)
{
    // New and opened models both go through init_model, which creates the record of the model that
    // is now active.
    return rb_guard("newModel", []() -> unsigned long {
        if (ext())
            ext()->init_model();
        return Qtrue;
    });
}

unsigned long SketchUpExtension::openModel(unsigned long, unsigned long)
{
    return rb_guard("openModel", []() -> unsigned long {
        if (ext())
            ext()->init_model();
        return Qtrue;
    });
}

// Activation needs no work here, because the next timer tick or notification calls init_model for
// the newly active model.
unsigned long SketchUpExtension::activateModel(unsigned long, unsigned long)
{
    return Qtrue;
}

unsigned long SketchUpExtension::quit(unsigned long)
{
    // When the host quits, dll_cleanup is called on the extension if there is one.
    return rb_guard("quit", []() -> unsigned long {
        if (ext())
            ext()->dll_cleanup();
        return Qtrue;
    });
}

// GUIDs are refreshed first so that the registry matches the models' current GUIDs. The record of
// the saved model is then found by its Ruby object, without creating one.
unsigned long SketchUpExtension::saveModel(unsigned long, unsigned long model)
{
    return rb_guard("saveModel", [&]() -> unsigned long {
        if (!ext())
            return Qfalse;
        ext()->update_guids();
        SketchUpExtensionModel* record = ext()->find_model(model);
        if (!record)
            return Qfalse;
        const std::shared_ptr<SketchUpExtensionModel> held = ext()->hold_model(record);
        record->on_save_model(model);
        return Qtrue;
    });
}

// Writes the active model's project into its attribute dictionary before the host saves, then
// calls the hook. It uses the active model's record, creating it if needed, rather than looking
// one up from the argument.
unsigned long SketchUpExtension::preSaveModel(unsigned long, unsigned long model)
{
    return rb_guard("preSaveModel", [&]() -> unsigned long {
        if (!ext())
            return Qfalse;
        ext()->update_guids();
        SketchUpExtensionModel* record = ext()->init_model();
        if (!record)
            return Qfalse;
        const std::shared_ptr<SketchUpExtensionModel> held = ext()->hold_model(record);
        record->write_file();
        record->on_pre_save_model(model);
        return Qtrue;
    });
}

// Model-level notifications go to the record of the model named in the argument. A model without a
// record answers false and the hook is not called.
unsigned long SketchUpExtension::activePathChanged(unsigned long, unsigned long model)
{
    return on_named_model("activePathChanged", model,
                          [&](SketchUpExtensionModel* r) { r->on_active_path_changed(model); });
}

unsigned long SketchUpExtension::deleteModel(unsigned long, unsigned long model)
{
    // The outcome is discarded, so this member always answers Ruby false, unlike the other
    // notification members.
    on_named_model("deleteModel", model, [&](SketchUpExtensionModel* r) { r->on_delete_model(model); });
    return Qfalse;
}

unsigned long SketchUpExtension::eraseAll(unsigned long, unsigned long model)
{
    return on_named_model("eraseAll", model, [&](SketchUpExtensionModel* r) { r->on_erase_all(model); });
}

unsigned long SketchUpExtension::explode(unsigned long, unsigned long model)
{
    return on_named_model("explode", model, [&](SketchUpExtensionModel* r) { r->on_explode(model); });
}

unsigned long SketchUpExtension::transactionAbort(unsigned long, unsigned long model)
{
    return on_named_model("transactionAbort", model,
                          [&](SketchUpExtensionModel* r) { r->on_transaction_abort(model); });
}

unsigned long SketchUpExtension::transactionCommit(unsigned long, unsigned long model)
{
    return on_named_model("transactionCommit", model,
                          [&](SketchUpExtensionModel* r) { r->on_transaction_commit(model); });
}

unsigned long SketchUpExtension::transactionEmpty(unsigned long, unsigned long model)
{
    return on_named_model("transactionEmpty", model,
                          [&](SketchUpExtensionModel* r) { r->on_transaction_empty(model); });
}

unsigned long SketchUpExtension::transactionRedo(unsigned long, unsigned long model)
{
    return on_named_model("transactionRedo", model,
                          [&](SketchUpExtensionModel* r) { r->on_transaction_redo(model); });
}

unsigned long SketchUpExtension::transactionStart(unsigned long, unsigned long model)
{
    return on_named_model("transactionStart", model,
                          [&](SketchUpExtensionModel* r) { r->on_transaction_start(model); });
}

unsigned long SketchUpExtension::transactionUndo(unsigned long, unsigned long model)
{
    return on_named_model("transactionUndo", model,
                          [&](SketchUpExtensionModel* r) { r->on_transaction_undo(model); });
}

// Entity notifications go to the active model's record, as do the layer, material, shadow,
// rendering, tool and view notifications below. None of them looks a record up from its arguments.
unsigned long SketchUpExtension::elementAdded(unsigned long, unsigned long entities, unsigned long entity)
{
    return on_active_model("elementAdded", [&](SketchUpExtensionModel* r) { r->on_element_added(entities, entity); });
}

unsigned long SketchUpExtension::elementModified(unsigned long, unsigned long entities, unsigned long entity)
{
    return on_active_model("elementModified",
                           [&](SketchUpExtensionModel* r) { r->on_element_modified(entities, entity); });
}

unsigned long SketchUpExtension::elementRemoved(unsigned long, unsigned long entities, unsigned long entity_id)
{
    return on_active_model("elementRemoved",
                           [&](SketchUpExtensionModel* r) { r->on_element_removed(entities, entity_id); });
}

unsigned long SketchUpExtension::activeSectionPlaneChanged(unsigned long, unsigned long entities)
{
    return on_active_model("activeSectionPlaneChanged",
                           [&](SketchUpExtensionModel* r) { r->on_active_section_plane_changed(entities); });
}

unsigned long SketchUpExtension::layerChanged(unsigned long, unsigned long layers, unsigned long layer)
{
    return on_active_model("layerChanged", [&](SketchUpExtensionModel* r) { r->on_layer_changed(layers, layer); });
}

unsigned long SketchUpExtension::materialChange(unsigned long, unsigned long materials, unsigned long material)
{
    return on_active_model("materialChange",
                           [&](SketchUpExtensionModel* r) { r->on_material_change(materials, material); });
}

unsigned long SketchUpExtension::materialRemove(unsigned long, unsigned long materials, unsigned long material)
{
    return on_active_model("materialRemove",
                           [&](SketchUpExtensionModel* r) { r->on_material_remove(materials, material); });
}

unsigned long SketchUpExtension::shadowInfoChanged(unsigned long, unsigned long shadow_info, unsigned long type)
{
    return on_active_model("shadowInfoChanged",
                           [&](SketchUpExtensionModel* r) { r->on_shadow_info_changed(shadow_info, type); });
}

unsigned long SketchUpExtension::renderingOptionsChanged(unsigned long, unsigned long rendering_options,
                                                         unsigned long type)
{
    return on_active_model("renderingOptionsChanged", [&](SketchUpExtensionModel* r) {
        r->on_rendering_options_changed(rendering_options, type);
    });
}

unsigned long SketchUpExtension::activeToolChanged(unsigned long, unsigned long tools, unsigned long tool_name,
                                                   unsigned long tool_id)
{
    return on_active_model("activeToolChanged", [&](SketchUpExtensionModel* r) {
        r->on_active_tool_changed(tools, tool_name, tool_id);
    });
}

unsigned long SketchUpExtension::toolStateChanged(unsigned long, unsigned long tools, unsigned long tool_name,
                                                  unsigned long tool_id, unsigned long tool_state)
{
    return on_active_model("toolStateChanged", [&](SketchUpExtensionModel* r) {
        r->on_tool_state_changed(tools, tool_name, tool_id, tool_state);
    });
}

unsigned long SketchUpExtension::viewChanged(unsigned long, unsigned long, unsigned long view)
{
    return on_active_model("viewChanged", [&](SketchUpExtensionModel* r) { r->on_view_changed(view); });
}

// Each tool callback answers whatever the instance's member of the same name answers.
unsigned long SketchUpExtension::toolActivate(unsigned long, unsigned long tool, unsigned long view)
{
    return on_tool("toolActivate", tool, [&](SketchUpToolInstance* i) { return i->toolActivate(view); });
}

unsigned long SketchUpExtension::toolDeactivate(unsigned long, unsigned long tool, unsigned long view)
{
    return on_tool("toolDeactivate", tool, [&](SketchUpToolInstance* i) { return i->toolDeactivate(view); });
}

unsigned long SketchUpExtension::toolSuspend(unsigned long, unsigned long tool, unsigned long view)
{
    return on_tool("toolSuspend", tool, [&](SketchUpToolInstance* i) { return i->toolSuspend(view); });
}

unsigned long SketchUpExtension::toolResume(unsigned long, unsigned long tool, unsigned long view)
{
    return on_tool("toolResume", tool, [&](SketchUpToolInstance* i) { return i->toolResume(view); });
}

unsigned long SketchUpExtension::toolDraw(unsigned long, unsigned long tool, unsigned long view)
{
    return on_tool("toolDraw", tool, [&](SketchUpToolInstance* i) { return i->toolDraw(view); });
}

unsigned long SketchUpExtension::toolGetMenu(unsigned long, unsigned long tool, unsigned long menu)
{
    return on_tool("toolGetMenu", tool, [&](SketchUpToolInstance* i) { return i->toolGetMenu(menu); });
}

unsigned long SketchUpExtension::onTimer(unsigned long)
{
    return rb_guard("onTimer", []() -> unsigned long {
        // Once the crash handler has flagged an exception, every later tick answers false and does
        // nothing.
        if (crash_handler_t::m_exception_raised)
            return Qfalse;
        SketchUpExtension* e = ext();
        if (!e)
            return Qfalse;
        // Queued calls run first, before any record is dropped or created on this tick.
        e->run_later_calls();
        // Invalid records go first, and GUIDs are re-keyed before init_model. Otherwise init_model
        // would miss a record still filed under an old GUID, create a fresh one and drop all the
        // others.
        e->remove_invalid_models();
        e->update_guids();
        if (SketchUpExtensionModel* record = e->init_model()) {
            const std::shared_ptr<SketchUpExtensionModel> held = e->hold_model(record);
            record->onTimer();
        }
        // The extension's own hook runs even when there is no active record.
        e->on_timer();
        return Qtrue;
    });
}

// help and forums each forward to the extension's hook inside rb_guard and answer true.
unsigned long SketchUpExtension::help(unsigned long)
{
    return rb_guard("help", []() -> unsigned long {
        if (ext())
            ext()->on_help();
        return Qtrue;
    });
}

unsigned long SketchUpExtension::forums(unsigned long)
{
    return rb_guard("forums", []() -> unsigned long {
        if (ext())
            ext()->on_forums();
        return Qtrue;
    });
}

// Validates client_name: a value that is not a string raises type_error, an embedded NUL raises
// argument_error, and an empty name raises type_error. A longer name is cut to 10 bytes, so a
// 14-byte name keeps its first 10.
unsigned long SketchUpExtension::initAPI(unsigned long, unsigned long client_name, unsigned long)
{
    return rb_guard("initAPI", [&]() -> unsigned long {
        std::string name;
        if (!rb_to_std_string(client_name, name))
            throw ruby_error(ruby_error::type_error, "Expected string for client_name");
        if (name.find('\0') != std::string::npos)
            throw ruby_error(ruby_error::argument_error, "string contains null byte");
        if (name.empty())
            throw ruby_error(ruby_error::type_error, "client_name can't be empty");
        if (name.size() > 10)
            name.resize(10);
        SketchUpExtension* e = ext();
        // Only the first call defines version, sends the usage event and calls init_api. Later
        // calls still validate the name but do nothing more.
        if (e && !e->m_api_initialised) {
            e->define_module_function("version", reinterpret_cast<void*>(&version), 0);
            if (e->m_web_logger)
                e->m_web_logger->log(web_logger_t::event_t("iapi", e->m_product_name, e->product_version_text(),
                                                           e->m_machine_id, name));
            e->init_api();
            e->m_api_initialised = true;
        }
        return Qtrue;
    });
}

unsigned long SketchUpExtension::version(unsigned long)
{
    return rb_guard("version", []() -> unsigned long {
        // Answers a three-element Ruby array of the extension's version numbers, or three zeros
        // when there is no extension.
        const unsigned long array = rb_new_array(3);
        for (int i = 0; i < 3; ++i)
            rb_array_push(array, rb_int(ext() ? ext()->m_version[i] : 0));
        return array;
    });
}
