/*
 * Keeps the native record for one open host model. The constructor enters the model in the Ruby
 * module's @@Models hash and attaches the module's observer classes to it, and the destructor
 * removes that hash entry and drops the record's tool instances. The Ruby observers reach the
 * record through the same-named members, and each of those calls an overridable hook and answers
 * true. onTimer polls for changes the observers do not report here, and read_file and write_file
 * move the project bytes between the model's attribute dictionary and the set_file_data and
 * get_file_data hooks, with a fingerprint that protects a stored project that could not be read.
 */
#include "host/SketchUpExtensionModel.h"

#include "host/SketchUpTool.h"
#include "host/SketchUpToolInstance.h"
#include "host/model_data.h"
#include "host/ruby_util.h"

#include <functional>
#include <string_view>

namespace {

// Answers the module's @@Models class variable, or Ruby nil when there is no extension, so callers
// must test the result with rb_is_nil before using it as a hash.
unsigned long models_hash(SketchUpExtension* extension)
{
    return extension ? rb_cvar_protected(extension->m_module, "@@Models") : rb_nil_value;
}

std::filesystem::path model_path(unsigned long model)
{
    std::string text;
    if (!rb_to_std_string(rb_pcall(model, "path"), text))
        return std::filesystem::path();
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // u8path reads the text as UTF-8, so non-ASCII file names keep their characters instead of
    // being read in the local code page.
    return std::filesystem::u8path(text);
}

}  // namespace

// The record binds to whichever model is active when it is constructed, because no model is passed
// in, so the caller must create it while that model is active. The tool pointer starts out null.
SketchUpExtensionModel::SketchUpExtensionModel(SketchUpExtension* extension)
    : m_extension(extension), m_sketchup_model(getActiveModel()), m_active_tool(nullptr)
{
    const unsigned long hash = models_hash(m_extension);
    // The model is entered as a key with a nil value, and the destructor deletes the same key.
    // Nothing is entered when either the hash or the active model is nil.
    if (!rb_is_nil(hash) && !rb_is_nil(m_sketchup_model))
        rb_pcall(hash, "[]=", m_sketchup_model, rb_nil_value);

    if (m_extension) {
        const std::string& m = m_extension->m_module_name;
        // The Ruby is evaluated inside the extension's module so that each observer class name
        // resolves there. The guard on Sketchup.active_model skips the attachment when no model is
        // open.
        rb_eval_protected("module ::" + m +
                          "\n"
                          "  if Sketchup.active_model != nil\n"
                          "    Sketchup.active_model.add_observer(::" + m + "::ModelObserver.new)\n"
                          "    Sketchup.active_model.active_view.add_observer(::" + m + "::ViewObserver.new)\n"
                          "    Sketchup.active_model.shadow_info.add_observer(::" + m + "::ShadowInfoObserver.new)\n"
                          "    Sketchup.active_model.rendering_options.add_observer(::" + m +
                          "::RenderingOptionsObserver.new)\n"
                          "    Sketchup.active_model.materials.add_observer(::" + m + "::MaterialsObserver.new)\n"
                          "    Sketchup.active_model.layers.add_observer(::" + m + "::LayersObserver.new)\n"
                          "    Sketchup.active_model.tools.add_observer(::" + m + "::ToolsObserver.new)\n"
                          "  end\n"
                          "end\n");
    }
    // The path is recorded now so that the first onTimer calls on_model_path_changed only after a
    // real change, not because the path went from empty to the current one.
    if (!rb_is_nil(m_sketchup_model))
        m_path = model_path(m_sketchup_model);
}

SketchUpExtensionModel::~SketchUpExtensionModel()
{
    // Removes the @@Models entry only when both the hash and the model are non-nil, which matches
    // the condition under which the constructor added it.
    const unsigned long hash = models_hash(m_extension);
    if (!rb_is_nil(hash) && !rb_is_nil(m_sketchup_model))
        rb_pcall(hash, "delete", m_sketchup_model);
    // m_active_tool is a plain pointer that can point at one of the instances held in m_tools, so
    // it is cleared before those instances are released.
    m_active_tool = nullptr;
    m_tools.clear();
}

// ---- hooks -----------------------------------------------------------------

void SketchUpExtensionModel::init() {}
// The default hooks do nothing. A derived record overrides the ones it needs, and the notification
// members and onTimer call every hook whether or not it is overridden.
void SketchUpExtensionModel::cleanup() {}
void SketchUpExtensionModel::on_pre_save_model(unsigned long) {}
void SketchUpExtensionModel::on_save_model(unsigned long) {}
void SketchUpExtensionModel::on_delete_model(unsigned long) {}
void SketchUpExtensionModel::on_active_path_changed(unsigned long) {}
void SketchUpExtensionModel::on_erase_all(unsigned long) {}
void SketchUpExtensionModel::on_explode(unsigned long) {}
void SketchUpExtensionModel::on_transaction_abort(unsigned long) {}
void SketchUpExtensionModel::on_transaction_commit(unsigned long) {}
void SketchUpExtensionModel::on_transaction_empty(unsigned long) {}
void SketchUpExtensionModel::on_transaction_redo(unsigned long) {}
void SketchUpExtensionModel::on_transaction_start(unsigned long) {}
void SketchUpExtensionModel::on_transaction_undo(unsigned long) {}
void SketchUpExtensionModel::on_element_added(unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_element_modified(unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_element_removed(unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_active_section_plane_changed(unsigned long) {}
void SketchUpExtensionModel::on_layer_changed(unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_material_change(unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_material_remove(unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_shadow_info_changed(unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_rendering_options_changed(unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_active_tool_changed(unsigned long, unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_tool_state_changed(unsigned long, unsigned long, unsigned long, unsigned long) {}
void SketchUpExtensionModel::on_view_changed(unsigned long) {}
void SketchUpExtensionModel::on_timer() {}
void SketchUpExtensionModel::on_model_path_changed() {}
// The default set_file_data ignores its bytes and the default get_file_data appends none, so
// write_file stores nothing for a record that does not override them.
void SketchUpExtensionModel::set_file_data(const std::vector<char>&) {}
void SketchUpExtensionModel::get_file_data(std::vector<char>&) {}

// ---- same-named members ----------------------------------------------------

#define FORWARD1(name, hook)                                                 \
    unsigned long SketchUpExtensionModel::name(unsigned long, unsigned long a) \
    {                                                                        \
        hook(a);                                                             \
        return rb_true_value;                                                \
    }
// Both macros define a member that ignores the Ruby self argument, passes the remaining arguments
// to the named hook and answers Ruby true.
#define FORWARD2(name, hook)                                                                  \
    unsigned long SketchUpExtensionModel::name(unsigned long, unsigned long a, unsigned long b) \
    {                                                                                         \
        hook(a, b);                                                                           \
        return rb_true_value;                                                                 \
    }

// Each line below defines one notification member, and its name and arity must match a declaration
// in the header.
FORWARD1(preSaveModel, on_pre_save_model)
FORWARD1(saveModel, on_save_model)
FORWARD1(deleteModel, on_delete_model)
FORWARD1(eraseAll, on_erase_all)
FORWARD1(explode, on_explode)
FORWARD1(transactionAbort, on_transaction_abort)
FORWARD1(transactionCommit, on_transaction_commit)
FORWARD1(transactionEmpty, on_transaction_empty)
FORWARD1(transactionRedo, on_transaction_redo)
FORWARD1(transactionStart, on_transaction_start)
FORWARD1(transactionUndo, on_transaction_undo)
FORWARD1(activePathChanged, on_active_path_changed)
FORWARD1(activeSectionPlaneChanged, on_active_section_plane_changed)
FORWARD2(elementAdded, on_element_added)
FORWARD2(elementModified, on_element_modified)
FORWARD2(elementRemoved, on_element_removed)
FORWARD2(layerChanged, on_layer_changed)
FORWARD2(materialChange, on_material_change)
FORWARD2(materialRemove, on_material_remove)
FORWARD2(shadowInfoChanged, on_shadow_info_changed)
FORWARD2(renderingOptionsChanged, on_rendering_options_changed)

#undef FORWARD1
#undef FORWARD2

unsigned long SketchUpExtensionModel::activeToolChanged(unsigned long, unsigned long tools, unsigned long tool_name,
                                                        unsigned long tool_id)
{
    // As with the macro members, self is dropped and the answer is always Ruby true, whatever the
    // hook does.
    on_active_tool_changed(tools, tool_name, tool_id);
    return rb_true_value;
}

unsigned long SketchUpExtensionModel::toolStateChanged(unsigned long, unsigned long tools, unsigned long tool_name,
                                                       unsigned long tool_id, unsigned long tool_state)
{
    on_tool_state_changed(tools, tool_name, tool_id, tool_state);
    return rb_true_value;
}

// The middle argument, which is the model the ViewObserver remembered, is dropped, so only the
// view reaches the hook.
unsigned long SketchUpExtensionModel::viewChanged(unsigned long, unsigned long, unsigned long view)
{
    on_view_changed(view);
    return rb_true_value;
}

// ---- life ------------------------------------------------------------------

void SketchUpExtensionModel::onInit()
{
    // The usage event carries only the file name, not its folder. An empty m_path gives an empty
    // name.
    if (m_extension)
        m_extension->web_log("file", m_path.filename().u8string());
    init();
}

unsigned long SketchUpExtensionModel::onTimer()
{
    // Layer visibility is polled only when the host's first version number is 14 or lower. Each
    // tick compares every layer's visible? answer with the value stored under its entity ID and
    // calls on_layer_changed when the value has flipped.
    if (m_extension && m_extension->m_host_version[0] <= 14u) {
        const unsigned long layers = rb_pcall(m_sketchup_model, "layers");
        long long count = 0;
        // A nil layers collection or a count that cannot be read as an integer skips the whole
        // scan for this tick.
        if (!rb_is_nil(layers) && rb_to_long_long(rb_pcall(layers, "count"), count)) {
            for (long long i = 0; i < count; ++i) {
                const unsigned long layer = rb_pcall(layers, "[]", rb_int(i));
                if (rb_is_nil(layer))
                    continue;
                const bool visible = rb_is_true(rb_pcall(layer, "visible?"));
                long long id = 0;
                // A layer whose entityID cannot be read as an integer is skipped rather than
                // stored under ID 0.
                if (!rb_to_long_long(rb_pcall(layer, "entityID"), id))
                    continue;
                auto found = m_layer_visibility.find(static_cast<int>(id));
                if (found == m_layer_visibility.end()) {
                    // A layer seen for the first time is only remembered, so a new layer never
                    // fires the hook. For example, layer 42 first seen hidden is stored as false,
                    // and on_layer_changed is called only on a later tick where it is visible.
                    m_layer_visibility[static_cast<int>(id)] = visible;
                } else if (found->second != visible) {
                    found->second = visible;
                    on_layer_changed(layers, layer);
                }
            }
        }
    }
    // While the active tool asks for auto refresh, the view is invalidated on every tick so that
    // the host redraws it.
    if (m_active_tool && m_active_tool->auto_refresh()) {
        const unsigned long view = rb_pcall(m_sketchup_model, "active_view");
        if (!rb_is_nil(view))
            rb_pcall(view, "invalidate");
    }
    // The path is compared on every tick, so a change of the model's file is noticed within one
    // tick. m_path is updated before the hook runs, so the hook sees the new path.
    const std::filesystem::path path = model_path(m_sketchup_model);
    if (path != m_path) {
        m_path = path;
        on_model_path_changed();
    }
    // The derived hook runs last, after this tick's layer and path state are current.
    on_timer();
    return rb_true_value;
}

// Answers true when there is nothing to store: the model is invalid, it has no GUID, the project
// bytes are empty, or there is no extension. It answers false only when keeping a damaged stored
// project aside fails or writing the new project fails.
bool SketchUpExtensionModel::write_file()
{
    if (rb_is_false(rb_pcall(m_sketchup_model, "valid?")))
        return true;
    if (getModelGUID(m_sketchup_model).empty())
        return true;
    std::vector<char> bytes;
    get_file_data(bytes);
    // Empty project bytes leave whatever is stored in the model untouched rather than clearing it.
    if (bytes.empty() || !m_extension)
        return true;
    std::string error;
    if (m_stored_project_unread) {
        // Nobody changed the project: the stored one stays as it is.
        if (std::hash<std::string_view>()(std::string_view(bytes.data(), bytes.size())) == m_unchanged_project)
            return true;
        // Before the unread project is replaced, its dictionary is copied to a free name so its
        // bytes survive. For example, with dictionary X and X_unreadable already taken, the copy
        // goes to X_unreadable_2.
        const std::string kept = unread_dictionary_name();
        if (!copyDictionary(m_sketchup_model, m_extension->m_dictionary_name, kept, error)) {
            report("The project could not be stored in the model: the project stored before could not be "
                   "read and could not be kept aside (" + error + ")");
            // The unread flag stays set on this path, so the next write tries the copy again and
            // the stored project is not overwritten before it has been kept.
            return false;
        }
        // The flag is cleared only after the copy has succeeded, so the copy is made once and
        // later writes go straight to writeProjectData.
        m_stored_project_unread = false;
        report("The project stored in this model could not be read; it is kept in the model's attribute "
               "dictionary \"" + kept + "\"");
    }
    if (!writeProjectData(m_sketchup_model, m_extension->m_dictionary_name, bytes, error)) {
        report("The project could not be stored in the model: " + error);
        return false;
    }
    return true;
}

// Writes the text to the extension's log when there is an extension. It then sets the host's
// status text through Sketchup.status_text= unless the constant lookup answers nil.
void SketchUpExtensionModel::report(const std::string& text)
{
    if (m_extension)
        m_extension->log(text);
    const unsigned long sketchup = rb_const_protected(0, "Sketchup");
    if (!rb_is_nil(sketchup))
        rb_pcall(sketchup, "status_text=", rb_utf8(text));
}

// Tries the base name, then base_2 and so on, and answers the first name for which getDictionary
// called with false answers nil. The search stops at base_999, which is answered without being
// checked.
std::string SketchUpExtensionModel::unread_dictionary_name() const
{
    // Without an extension, a fixed base name is used instead of the extension's dictionary name.
    const std::string base = (m_extension ? m_extension->m_dictionary_name : std::string("Inkwave")) + "_unreadable";
    // An earlier unread project kept there is not overwritten.
    std::string name = base;
    for (int i = 2; i < 1000 && !rb_is_nil(getDictionary(m_sketchup_model, name, false)); ++i)
        name = base + "_" + std::to_string(i);
    return name;
}

// Hashes the current project bytes as one string view, so identical byte sequences give the same
// value. std::hash results need only match within one run, and this value is only kept in memory.
size_t SketchUpExtensionModel::project_fingerprint()
{
    std::vector<char> bytes;
    get_file_data(bytes);
    return std::hash<std::string_view>()(std::string_view(bytes.data(), bytes.size()));
}

bool SketchUpExtensionModel::stored_project_changed()
{
    // Answers false whenever the stored project was read. So true means an unread project has
    // since been edited away from what was loaded.
    return m_stored_project_unread && project_fingerprint() != m_unchanged_project;
}

void SketchUpExtensionModel::remember_unchanged_project()
{
    // Takes the fingerprint only while the stored project is unread, and otherwise leaves the old
    // value in place.
    if (m_stored_project_unread)
        m_unchanged_project = project_fingerprint();
}

// Resets the unread flag, reads the dictionary and hands the bytes to set_file_data. On a read
// failure the hook gets empty bytes and the flag is set.
void SketchUpExtensionModel::read_file()
{
    std::vector<char> bytes;
    m_stored_project_unread = false;
    // Without an extension, nothing is read and the hook receives empty bytes with the flag clear.
    if (m_extension) {
        std::string error;
        if (!readProjectData(m_sketchup_model, m_extension->m_dictionary_name, bytes, error)) {
            bytes.clear();
            m_stored_project_unread = true;
            m_extension->log("Project data in the model is damaged and was not loaded: " + error);
        }
    }
    // The product marks a stream it cannot load as unread as well.
    set_file_data(bytes);
    // This must follow set_file_data, because the fingerprint must describe the project after
    // loading. Defaults the hook produced from empty bytes then do not count as a change, and a
    // set_file_data that sets m_stored_project_unread itself is also honoured.
    remember_unchanged_project();
}

// ---- tools -----------------------------------------------------------------

SketchUpToolInstance* SketchUpExtensionModel::tool_instance(const std::string& name)
{
    // Instances are created on first request for a name from the extension's registry and kept in
    // m_tools for the record's life, so a name has at most one instance per model. An unknown name
    // or a null registry entry answers null without adding to m_tools.
    if (!m_extension)
        return nullptr;
    auto tool = m_extension->m_tool_registry.find(name);
    if (tool == m_extension->m_tool_registry.end() || !tool->second)
        return nullptr;
    auto& instance = m_tools[name];
    if (!instance)
        instance.reset(tool->second->create_instance(this));
    return instance.get();
}

void SketchUpExtensionModel::select_tool(const std::string& name)
{
    SketchUpToolInstance* instance = tool_instance(name);
    // An unknown name deselects; an active tool is deselected first so that
    // it starts afresh.
    if (!instance || instance->m_active)
        rb_pcall(m_sketchup_model, "select_tool", rb_nil_value);
    if (instance)
        rb_pcall(m_sketchup_model, "select_tool", instance->sketchup_tool());
}

// Unlike select_tool, an active tool is only deselected here. So two calls with a known name
// switch the tool on and then off.
void SketchUpExtensionModel::toggle_tool(const std::string& name)
{
    SketchUpToolInstance* instance = tool_instance(name);
    if (!instance || instance->m_active)
        rb_pcall(m_sketchup_model, "select_tool", rb_nil_value);
    else
        rb_pcall(m_sketchup_model, "select_tool", instance->sketchup_tool());
}

// Makes the same test as write_file's first two checks: a model that answers false to valid? or
// has no GUID counts as gone.
bool SketchUpExtensionModel::model_valid() const
{
    if (rb_is_false(rb_pcall(m_sketchup_model, "valid?")))
        return false;
    return !getModelGUID(m_sketchup_model).empty();
}

// Both class tests answer false without an extension and otherwise defer to the extension.
bool SketchUpExtensionModel::is_of_class(unsigned long value, SketchUpExtension::RubyClass c) const
{
    return m_extension && m_extension->is_of_class(value, c);
}

bool SketchUpExtensionModel::is_kind_of_class(unsigned long value, SketchUpExtension::RubyClass c) const
{
    return m_extension && m_extension->is_kind_of_class(value, c);
}
