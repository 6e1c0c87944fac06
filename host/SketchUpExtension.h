// The process-wide extension object: names and version, folders, settings,
// log, the Ruby module and its functions, the model registry, the tools and
// the usage-event logger. The product derives `Extension` from it; everything
// reaches it through SketchUpExtension::m_instance.
#pragma once

#include "foundation/ParameterMap.h"
#include "foundation/sml.h"
#include "host/SketchUpToolInstance.h"

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/mem_fun.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class wxLocale;
class wxWindow;
class crash_handler_t;
class web_logger_t;
class SketchUpExtensionModel;
class SketchUpTool;

// Settings that belong to the framework and are not handed to set_settings.
extern std::set<std::string> g_reserved_settings;

// Setting keys of the framework besides "show_welcome".
// Host (optionally host:port) of the web service that receives usage events;
// with none set no event is sent.
extern const char* const g_setting_web_service;
// Password for crash-report uploads; empty unless the user sets it.
extern const char* const g_setting_crash_password;

class SketchUpExtension
{
public:
    // Host Ruby modules and classes cached at start-up.
    enum RubyClass {
        rc_Sketchup = 0,
        rc_AttributeDictionary = 1,
        rc_AttributeDictionaries = 2,
        rc_Entity = 3,
        rc_Drawingelement = 4,
        rc_ComponentDefinition = 5,
        rc_ComponentInstance = 6,
        rc_DefinitionList = 7,
        rc_Group = 8,
        rc_Face = 9,
        rc_Edge = 10,
        rc_ConstructionPoint = 11,
        rc_SectionPlane = 12,
        rc_Model = 13,
        rc_Image = 14,
        rc_Geom = 15,
        rc_Transformation = 16,
        rc_Point3d = 17,
        rc_Vector3d = 18,
        rc_Vertex = 19,
        rc_Material = 20,
        rc_Color = 21,
    };

    struct model_entry_t
    {
        std::shared_ptr<SketchUpExtensionModel> model;
        unsigned long sketchup_model;
        std::string guid;
    };
    struct key_model_t {};
    struct key_sketchup_model_t {};
    struct key_guid_t {};
    typedef boost::multi_index_container<
        model_entry_t,
        boost::multi_index::indexed_by<
            boost::multi_index::hashed_unique<
                boost::multi_index::tag<key_model_t>,
                boost::multi_index::member<model_entry_t, std::shared_ptr<SketchUpExtensionModel>, &model_entry_t::model>,
                std::hash<std::shared_ptr<SketchUpExtensionModel>>>,
            boost::multi_index::hashed_unique<
                boost::multi_index::tag<key_sketchup_model_t>,
                boost::multi_index::member<model_entry_t, unsigned long, &model_entry_t::sketchup_model>>,
            boost::multi_index::hashed_unique<
                boost::multi_index::tag<key_guid_t>,
                boost::multi_index::member<model_entry_t, std::string, &model_entry_t::guid>>>>
        model_registry_t;

    typedef boost::multi_index_container<
        SketchUpToolInstance*,
        boost::multi_index::indexed_by<
            boost::multi_index::ordered_unique<boost::multi_index::identity<SketchUpToolInstance*>>,
            boost::multi_index::ordered_non_unique<boost::multi_index::const_mem_fun<
                SketchUpToolInstance, SketchUpExtensionModel*, &SketchUpToolInstance::model>>,
            boost::multi_index::ordered_unique<boost::multi_index::const_mem_fun<
                SketchUpToolInstance, unsigned long, &SketchUpToolInstance::sketchup_tool>>>>
        tool_instance_index_t;

    SketchUpExtension();
    virtual ~SketchUpExtension();

    SketchUpExtension(const SketchUpExtension&) = delete;
    SketchUpExtension& operator=(const SketchUpExtension&) = delete;

    // ---- overridable hooks (in this order) ----
    virtual void show_welcome(wxWindow* parent);
    virtual void web_log(const std::string& type, const std::string& extra);
    virtual void init();
    virtual void cleanup();
    virtual void init_api();
    virtual SketchUpExtensionModel* create_model() = 0;
    virtual void on_timer();
    virtual void on_help();
    virtual void on_forums();
    virtual void set_settings(const ParameterMap& settings);
    virtual void get_settings(ParameterMap& settings);

    // ---- start-up and shut-down ----
    void init_instance();
    void dll_init();
    void dll_cleanup();

    // ---- folders, settings, log ----
    void save_settings();
    void log(const std::string& text);
    static void enableSketchUpWindows(bool enable);
    // Reads settings.bin into m_settings (empty on any failure) and hands the
    // non-reserved entries to set_settings.
    void load_settings();
    // Creates the data folder with tmp and settings below the documents
    // folder; false (and `error`) when the file system refuses.
    bool make_data_folders(const std::string& documents_folder, std::string& error);

    // ---- model registry ----
    SketchUpExtensionModel* init_model();
    SketchUpExtensionModel* active_model();
    SketchUpExtensionModel* find_model(unsigned long sketchup_model);
    // The registry's own pointer to a record (empty when it is not there):
    // whoever calls into a record holds it for the call, so that nothing the
    // call sets off (a Ruby callback that quits or switches the model) can
    // free the record under it.
    std::shared_ptr<SketchUpExtensionModel> hold_model(SketchUpExtensionModel* record) const;
    void update_guids();
    void remove_invalid_models();
    void cleanup_models();

    // ---- Ruby calls put off to a safe moment ----
    // `receiver.call(value, data)` on the next timer tick, or at the end of
    // shut-down. The caller keeps receiver and data referenced from Ruby.
    void call_later(unsigned long receiver, double value, unsigned long data);
    void run_later_calls();

    // ---- Ruby classes ----
    unsigned long rb_class(RubyClass c) const;
    bool is_of_class(unsigned long value, const char* name) const;
    bool is_of_class(unsigned long value, RubyClass c) const;
    bool is_kind_of_class(unsigned long value, RubyClass c) const;
    std::string rb_class_name(unsigned long value) const;
    sml::mat<double, 4, 4> convert_xform(unsigned long transformation);
    unsigned long convert_xform(const sml::mat<double, 4, 4>& matrix);

    // ---- tools ----
    // Takes ownership of the tool; throws (and frees a new one) when a tool of
    // that name is registered already.
    void register_tool(SketchUpTool* tool);
    void add_tool_instance(SketchUpToolInstance* instance);
    void remove_tool_instance(SketchUpToolInstance* instance);
    SketchUpToolInstance* tool_instance_by_tool(unsigned long tool);

    // ---- help, forums, usage events ----
    std::string help_url() const;
    std::string forums_url() const;
    std::string web_service_host() const;
    std::string product_version_text() const;
    const std::string& machine_id() const;

    // ---- Ruby module functions (receiver first) ----
    static unsigned long newModel(unsigned long self, unsigned long app);
    static unsigned long openModel(unsigned long self, unsigned long model);
    static unsigned long activateModel(unsigned long self, unsigned long model);
    static unsigned long quit(unsigned long self);
    static unsigned long saveModel(unsigned long self, unsigned long model);
    static unsigned long preSaveModel(unsigned long self, unsigned long model);
    static unsigned long activePathChanged(unsigned long self, unsigned long model);
    static unsigned long deleteModel(unsigned long self, unsigned long model);
    static unsigned long eraseAll(unsigned long self, unsigned long model);
    static unsigned long explode(unsigned long self, unsigned long model);
    static unsigned long transactionAbort(unsigned long self, unsigned long model);
    static unsigned long transactionCommit(unsigned long self, unsigned long model);
    static unsigned long transactionEmpty(unsigned long self, unsigned long model);
    static unsigned long transactionRedo(unsigned long self, unsigned long model);
    static unsigned long transactionStart(unsigned long self, unsigned long model);
    static unsigned long transactionUndo(unsigned long self, unsigned long model);
    static unsigned long elementAdded(unsigned long self, unsigned long entities, unsigned long entity);
    static unsigned long elementModified(unsigned long self, unsigned long entities, unsigned long entity);
    static unsigned long elementRemoved(unsigned long self, unsigned long entities, unsigned long entity_id);
    static unsigned long activeSectionPlaneChanged(unsigned long self, unsigned long entities);
    static unsigned long layerChanged(unsigned long self, unsigned long layers, unsigned long layer);
    static unsigned long materialChange(unsigned long self, unsigned long materials, unsigned long material);
    static unsigned long materialRemove(unsigned long self, unsigned long materials, unsigned long material);
    static unsigned long shadowInfoChanged(unsigned long self, unsigned long shadow_info, unsigned long type);
    static unsigned long renderingOptionsChanged(unsigned long self, unsigned long rendering_options,
                                                 unsigned long type);
    static unsigned long activeToolChanged(unsigned long self, unsigned long tools, unsigned long tool_name,
                                           unsigned long tool_id);
    static unsigned long toolStateChanged(unsigned long self, unsigned long tools, unsigned long tool_name,
                                          unsigned long tool_id, unsigned long tool_state);
    static unsigned long toolActivate(unsigned long self, unsigned long tool, unsigned long view);
    static unsigned long toolDeactivate(unsigned long self, unsigned long tool, unsigned long view);
    static unsigned long toolSuspend(unsigned long self, unsigned long tool, unsigned long view);
    static unsigned long toolResume(unsigned long self, unsigned long tool, unsigned long view);
    static unsigned long toolDraw(unsigned long self, unsigned long tool, unsigned long view);
    static unsigned long toolGetMenu(unsigned long self, unsigned long tool, unsigned long menu);
    static unsigned long viewChanged(unsigned long self, unsigned long model, unsigned long view);
    static unsigned long onTimer(unsigned long self);
    static unsigned long help(unsigned long self);
    static unsigned long forums(unsigned long self);
    static unsigned long initAPI(unsigned long self, unsigned long client_name, unsigned long unused);
    static unsigned long version(unsigned long self);

    // Defines a module function on m_module (argc as Ruby's definition takes it).
    void define_module_function(const char* name, void* function, int argc);
    // The observer script evaluated at start-up.
    std::string observer_script() const;

    // ---- fields ----
    std::shared_ptr<crash_handler_t> m_crash_handler;
    wxLocale* m_locale;
    std::string m_product_name;
    std::string m_module_suffix;
    std::string m_module_name;
    std::string m_dictionary_name;
    bool m_welcome_shown;
    std::string m_extension_folder;
    // The process's working folder before start-up made the extension
    // folder the current one.
    std::string m_start_folder;
    unsigned long m_module;
    unsigned int m_host_version[3];
    int m_version[3];
    bool m_api_initialised;
    // Before m_models: records that go at destruction may still queue calls.
    struct later_call_t
    {
        unsigned long receiver;
        double value;
        unsigned long data;
    };
    std::vector<later_call_t> m_later_calls;
    model_registry_t m_models;
    std::map<int, unsigned long> m_ruby_classes;
    std::string m_data_folder;
    std::string m_tmp_folder;
    std::string m_log_file;
    std::string m_settings_folder;
    std::string m_settings_file;
    std::shared_ptr<web_logger_t> m_web_logger;
    ParameterMap m_settings;
    std::map<std::string, std::shared_ptr<SketchUpTool>> m_tool_registry;
    tool_instance_index_t m_tool_instances;

    static std::shared_ptr<SketchUpExtension> m_instance;

private:
    std::string m_machine_id;
};

// The folder that holds this library ("" when it cannot be found).
std::string extension_library_folder();
// The user's documents folder: the configured one, else "Documents" in the
// home folder when it exists, else the home folder.
std::string user_documents_folder();
// Longest log line; longer texts are cut to an excerpt.
constexpr size_t kLogLineLimit = 2000;
// The text, or its first `limit` bytes (whole characters) and its length.
std::string log_excerpt(const std::string& text, size_t limit);
// Host version text cut into major, minor, build (missing parts 0).
void parse_host_version(const std::string& text, unsigned int out[3]);
