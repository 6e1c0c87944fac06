#define RUBY_DONT_SUBST
#include <ruby.h>

#include "host/SketchUpExtension.h"

#include "editor/HtmlDlg.h"
#include "foundation/iface.h"
#include "host/LiveHostApp.h"
#include "host/LiveHostView.h"
#include "host/MyApp.h"
#include "host/SketchUpExtensionModel.h"
#include "host/SketchUpTool.h"
#include "host/SketchUpToolInstance.h"
#include "host/crash_handler.h"
#include "host/http_client.h"
#include "host/ruby_util.h"
#include "host/settings_file.h"
#include "host/url_encode.h"
#include "host/web_logger.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>

std::set<std::string> g_reserved_settings = {"show_welcome"};
const char* const g_setting_web_service = "web_service_host";
const char* const g_setting_crash_password = "crash_upload_password";

std::shared_ptr<SketchUpExtension> SketchUpExtension::m_instance;

namespace {

// Where help pages are opened when no web service is configured.
const char* const kDefaultHelpHost = "inkwave.example.com";
const char* const kCrashUploadDomain = "crash.inkwave.example.com";
const char* const kCrashUploadUser = "inkwave";

int g_library_anchor = 0;

bool g_gui_ready = false;

// Keeps the toolkit's application factory linked in.
struct app_factory_registration_t
{
    app_factory_registration_t() { register_app_factory(); }
} g_app_factory_registration;

std::string join(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

void show_error(const std::string& text)
{
    if (g_gui_ready)
        wxMessageBox(wxString::FromUTF8(text.c_str()), "Error!", wxOK | wxCENTRE);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// Short, stable identifier of the machine that says nothing about it.
std::string make_machine_id()
{
    std::string seed;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        if (in && std::getline(in, seed) && !seed.empty())
            break;
    }
    if (seed.empty()) {
        char name[256] = {0};
        if (gethostname(name, sizeof(name) - 1) == 0)
            seed = name;
    }
    unsigned long long h = 1469598103934665603ULL;  // FNV-1a
    for (unsigned char c : "Inkwave:" + seed) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", h);
    return text;
}

void assert_to_log(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    if (SketchUpExtension::m_instance)
        SketchUpExtension::m_instance->log("assertion " + std::string(cond.utf8_str()) + " failed in " +
                                           std::string(func.utf8_str()) + " (" + std::string(file.utf8_str()) +
                                           ":" + std::to_string(line) + ") " + std::string(msg.utf8_str()));
}

// At the interpreter's end the records go while Ruby still runs (their
// destructors talk to it); a host that quits normally has dropped them already.
void release_records_at_exit(VALUE)
{
    try {
        if (SketchUpExtension::m_instance) {
            SketchUpExtension::m_instance->m_models.clear();
            SketchUpExtension::m_instance->m_tool_instances.clear();
        }
    } catch (...) {
    }
}

SketchUpExtension* ext()
{
    return SketchUpExtension::m_instance.get();
}

SketchUpExtensionModel* record_of(unsigned long model)
{
    SketchUpExtension* e = ext();
    return e ? e->find_model(model) : nullptr;
}

// Handlers of notifications for the record of the model named by the host.
template <class F>
unsigned long on_named_model(const char* where, unsigned long model, F&& hook)
{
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

// ---- free helpers ----------------------------------------------------------

std::string extension_library_folder()
{
    Dl_info info;
    if (!dladdr(&g_library_anchor, &info) || !info.dli_fname)
        return std::string();
    std::string file = drop_invalid_utf8(info.dli_fname);
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return file.substr(0, slash);
}

std::string user_documents_folder()
{
    // The toolkit answers the configured documents folder, or the home
    // folder itself when none is configured; then "Documents" in the home
    // folder is the documents folder when it exists.
    const char* env_home = std::getenv("HOME");
    const std::string home = env_home ? env_home : "";
    std::string folder = wxTheApp ? std::string(wxStandardPaths::Get().GetDocumentsDir().utf8_str()) : home;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!home.empty() && folder == home) {
        std::error_code ec;
        if (std::filesystem::is_directory(std::filesystem::u8path(home + "/Documents"), ec))
            folder = home + "/Documents";
    }
    return folder;
}

void parse_host_version(const std::string& text, unsigned int out[3])
{
    std::vector<std::string> tokens;
    std::string current;
    for (unsigned char c : text) {
        if (std::ispunct(c) || std::isspace(c)) {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    if (!current.empty())
        tokens.push_back(current);
    for (int i = 0; i < 3; ++i) {
        out[i] = 0;
        if (i < static_cast<int>(tokens.size())) {
            try {
                size_t used = 0;
                const unsigned long v = std::stoul(tokens[i], &used, 10);
                if (used == tokens[i].size() && v <= 0xFFFFFFFFul)
                    out[i] = static_cast<unsigned int>(v);
            } catch (...) {
            }
        }
    }
}

// ---- construction ----------------------------------------------------------

SketchUpExtension::SketchUpExtension()
    : m_locale(nullptr),
      m_product_name("Inkwave"),
      m_module_suffix("Ex"),
      m_module_name("InkwaveEx"),
      m_dictionary_name("Inkwave"),
      m_welcome_shown(false),
      m_module(Qnil),
      m_host_version{0, 0, 0},
      m_version{1, 0, 22},
      m_api_initialised(false),
      m_machine_id(make_machine_id())
{
    // The upload password is the user's setting, applied once the settings
    // are read; nothing secret is built in.
    m_crash_handler = std::make_shared<crash_handler_t>(m_product_name, m_module_suffix, "SketchUp",
                                                        kCrashUploadDomain, kCrashUploadUser, std::string(),
                                                        std::string(), "/crash_report.php");
}

SketchUpExtension::~SketchUpExtension()
{
    // The index only borrows the instances; forget them before the records go.
    m_tool_instances.clear();
}

void SketchUpExtension::init_instance()
{
    // Runs inside the host's `require`: nothing may escape into Ruby.
    try {
        dll_init();
    } catch (const std::exception& e) {
        log(std::string("Start-up failed: ") + e.what());
    } catch (...) {
        log("Start-up failed");
    }
}

// ---- hooks -----------------------------------------------------------------

void SketchUpExtension::init() {}
void SketchUpExtension::cleanup() {}
void SketchUpExtension::init_api() {}
void SketchUpExtension::on_timer() {}
void SketchUpExtension::set_settings(const ParameterMap&) {}
void SketchUpExtension::get_settings(ParameterMap&) {}

// ---- start-up --------------------------------------------------------------

void SketchUpExtension::dll_init()
{
    // The engine and the layers reach the host through the live view, the
    // windows and the animation export through the live host application.
    inkwave::installLiveHostView();
    inkwave::installLiveHostApp();
    // Installation folder and the toolkit.
    const std::string folder = extension_library_folder();
    {
        std::error_code ec;
        const std::filesystem::path start = std::filesystem::current_path(ec);
        if (!ec)
            m_start_folder = start.u8string();
    }
    wxSetAssertHandler(assert_to_log);
    // The toolkit starts once per process; without a display it stays off
    // and the windows, message boxes and the locale are skipped.
    static const bool gui_started = wxInitialize() && wxTheApp != nullptr;
    g_gui_ready = gui_started && wxTheApp != nullptr;
    m_extension_folder = folder;

    // Data folders.
    std::string error;
    if (!make_data_folders(user_documents_folder(), error)) {
        show_error("Cannot create the directories in the All Users folder: " + error);
        return;
    }

    // Log, emptied at each start.
    m_log_file = join(m_tmp_folder, m_module_name + ".log");
    {
        std::ofstream out(m_log_file, std::ios::out | std::ios::trunc);
        if (!out)
            show_error("Cannot create log file: " + m_log_file);
        else
            out << m_module_name << " log" << std::endl;
    }

    // Settings.
    m_settings_file = join(m_settings_folder, "settings.bin");
    load_settings();

    // Network library, PNG handler.
    curl_global_init(CURL_GLOBAL_ALL);
    const unsigned long sketchup = rb_const_protected(0, "Sketchup");
    if (g_gui_ready && !wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);

    // Locale and catalogs.
    if (g_gui_ready) {
        const wxString resources = wxString::FromUTF8(join(m_extension_folder, "Resources").c_str());
        {
            wxLogNull quiet;  // only C locales may exist: no dialog about it
            m_locale = new wxLocale;
            m_locale->Init(wxLANGUAGE_ENGLISH_US, wxLOCALE_LOAD_DEFAULT);
        }
        if (!wxTranslations::Get())
            wxTranslations::Set(new wxTranslations);
        if (wxTranslations* translations = wxTranslations::Get()) {
            std::string language;
            if (!rb_is_nil(sketchup) && rb_to_std_string(rb_pcall(sketchup, "os_language"), language) &&
                !language.empty()) {
                for (char& c : language)
                    if (c == '-')
                        c = '_';
                translations->SetLanguage(wxString::FromUTF8(language.c_str()));
            }
        }
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(resources);
        wxLogNull quiet;
        m_locale->AddCatalog("SketchUpExtension");
        m_locale->AddCatalog(wxString::FromUTF8(m_product_name.c_str()));
    }

    // Usage-event logger; without a configured service nothing is sent.
    m_web_logger = std::make_shared<web_logger_t>(web_service_host(), "/log.php");

    // The Ruby module and its functions.
    m_module = rb_define_module(m_module_name.c_str());
    define_module_function("newModel", reinterpret_cast<void*>(&newModel), 1);
    define_module_function("openModel", reinterpret_cast<void*>(&openModel), 1);
    define_module_function("activateModel", reinterpret_cast<void*>(&activateModel), 1);
    define_module_function("quit", reinterpret_cast<void*>(&quit), 0);
    define_module_function("saveModel", reinterpret_cast<void*>(&saveModel), 1);
    define_module_function("preSaveModel", reinterpret_cast<void*>(&preSaveModel), 1);
    define_module_function("activePathChanged", reinterpret_cast<void*>(&activePathChanged), 1);
    define_module_function("deleteModel", reinterpret_cast<void*>(&deleteModel), 1);
    define_module_function("eraseAll", reinterpret_cast<void*>(&eraseAll), 1);
    define_module_function("explode", reinterpret_cast<void*>(&explode), 1);
    define_module_function("transactionAbort", reinterpret_cast<void*>(&transactionAbort), 1);
    define_module_function("transactionCommit", reinterpret_cast<void*>(&transactionCommit), 1);
    define_module_function("transactionEmpty", reinterpret_cast<void*>(&transactionEmpty), 1);
    define_module_function("transactionRedo", reinterpret_cast<void*>(&transactionRedo), 1);
    define_module_function("transactionStart", reinterpret_cast<void*>(&transactionStart), 1);
    define_module_function("transactionUndo", reinterpret_cast<void*>(&transactionUndo), 1);
    define_module_function("elementAdded", reinterpret_cast<void*>(&elementAdded), 2);
    define_module_function("elementModified", reinterpret_cast<void*>(&elementModified), 2);
    define_module_function("elementRemoved", reinterpret_cast<void*>(&elementRemoved), 2);
    define_module_function("activeSectionPlaneChanged", reinterpret_cast<void*>(&activeSectionPlaneChanged), 1);
    define_module_function("layerChanged", reinterpret_cast<void*>(&layerChanged), 2);
    define_module_function("materialChange", reinterpret_cast<void*>(&materialChange), 2);
    define_module_function("materialRemove", reinterpret_cast<void*>(&materialRemove), 2);
    define_module_function("shadowInfoChanged", reinterpret_cast<void*>(&shadowInfoChanged), 2);
    define_module_function("renderingOptionsChanged", reinterpret_cast<void*>(&renderingOptionsChanged), 2);
    define_module_function("activeToolChanged", reinterpret_cast<void*>(&activeToolChanged), 3);
    define_module_function("toolStateChanged", reinterpret_cast<void*>(&toolStateChanged), 4);
    define_module_function("toolActivate", reinterpret_cast<void*>(&toolActivate), 2);
    define_module_function("toolDeactivate", reinterpret_cast<void*>(&toolDeactivate), 2);
    define_module_function("toolSuspend", reinterpret_cast<void*>(&toolSuspend), 2);
    define_module_function("toolResume", reinterpret_cast<void*>(&toolResume), 2);
    define_module_function("toolDraw", reinterpret_cast<void*>(&toolDraw), 2);
    define_module_function("toolGetMenu", reinterpret_cast<void*>(&toolGetMenu), 2);
    define_module_function("viewChanged", reinterpret_cast<void*>(&viewChanged), 2);
    define_module_function("onTimer", reinterpret_cast<void*>(&onTimer), 0);
    define_module_function("help", reinterpret_cast<void*>(&help), 0);
    define_module_function("forums", reinterpret_cast<void*>(&forums), 0);
    define_module_function("initAPI", reinterpret_cast<void*>(&initAPI), 2);
    rb_set_end_proc(release_records_at_exit, Qnil);

    // The installation is the current directory (relative resources).
    const unsigned long dir = rb_const_protected(0, "Dir");
    if (!rb_is_nil(dir))
        rb_pcall(dir, "chdir", rb_enc_str_new_2(m_extension_folder.c_str(), "UTF-8"));

    // Host version.
    std::string version_text;
    if (!rb_is_nil(sketchup))
        rb_to_std_string(rb_pcall(sketchup, "version"), version_text);
    parse_host_version(version_text, m_host_version);

    // Class table.
    static const struct
    {
        RubyClass key;
        bool in_geom;
        const char* name;
    } classes[] = {
        {rc_Sketchup, false, nullptr},
        {rc_AttributeDictionary, false, "AttributeDictionary"},
        {rc_AttributeDictionaries, false, "AttributeDictionaries"},
        {rc_Entity, false, "Entity"},
        {rc_Drawingelement, false, "Drawingelement"},
        {rc_ComponentDefinition, false, "ComponentDefinition"},
        {rc_ComponentInstance, false, "ComponentInstance"},
        {rc_DefinitionList, false, "DefinitionList"},
        {rc_Group, false, "Group"},
        {rc_ConstructionPoint, false, "ConstructionPoint"},
        {rc_Face, false, "Face"},
        {rc_Edge, false, "Edge"},
        {rc_Vertex, false, "Vertex"},
        {rc_SectionPlane, false, "SectionPlane"},
        {rc_Model, false, "Model"},
        {rc_Image, false, "Image"},
        {rc_Material, false, "Material"},
        {rc_Color, false, "Color"},
        {rc_Geom, true, nullptr},
        {rc_Transformation, true, "Transformation"},
        {rc_Point3d, true, "Point3d"},
        {rc_Vector3d, true, "Vector3d"},
    };
    const unsigned long geom = rb_const_protected(0, "Geom");
    for (const auto& c : classes) {
        const unsigned long scope = c.in_geom ? geom : sketchup;
        if (!c.name)
            m_ruby_classes[c.key] = scope;
        else
            m_ruby_classes[c.key] = rb_is_nil(scope) ? rb_nil_value : rb_const_protected(scope, c.name);
    }

    // Observers, Tool class and the 0.1 s timer.
    rb_eval_protected(observer_script());

    // Start-up usage event.
    std::string extra = std::to_string(m_host_version[0]) + "." + std::to_string(m_host_version[1]) + "." +
                        std::to_string(m_host_version[2]) + " Mac " + product_version_text() + " ";
    extra += (!rb_is_nil(sketchup) && rb_is_true(rb_pcall(sketchup, "is_pro?"))) ? "P" : "M";
    {
        std::ifstream src(join(m_extension_folder, "src"));
        if (src) {
            std::string line;
            std::getline(src, line);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            extra += " " + line;
        }
    }
    web_log("init", extra);

    // The product.
    init();
}

bool SketchUpExtension::make_data_folders(const std::string& documents_folder, std::string& error)
{
    m_data_folder = join(documents_folder, m_module_name);
    m_tmp_folder = join(m_data_folder, "tmp");
    m_settings_folder = join(m_data_folder, "settings");
    try {
        for (const std::string* f : {&m_data_folder, &m_tmp_folder, &m_settings_folder}) {
            const std::filesystem::path p = std::filesystem::u8path(*f);
            if (!std::filesystem::exists(p))
                std::filesystem::create_directory(p);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

void SketchUpExtension::load_settings()
{
    m_settings.clear();
    std::error_code ec;
    std::string error;
    if (std::filesystem::exists(std::filesystem::u8path(m_settings_file), ec) &&
        !readSettingsFile(m_settings_file, m_settings, error))
        log("Settings not read: " + error);
    std::string password;
    if (nk::get_param(g_setting_crash_password, m_settings, password))
        crash_handler_t::m_upload_password = password;
    std::string service;
    if (nk::get_param(g_setting_web_service, m_settings, service))
        crash_handler_t::m_report_webhook_domain = service;
    set_settings(unreservedSettings(m_settings, g_reserved_settings));
}

// ---- shut-down -------------------------------------------------------------

void SketchUpExtension::dll_cleanup()
{
    // "::": the script may run inside a method of an observer class, whose
    // scope would otherwise get a module of the same name.
    rb_eval_protected("module ::" + m_module_name + " \n \t\t  UI.stop_timer(@@timer_id) \n \t\t\nend \n");
    cleanup();
    cleanup_models();
    // No tick comes after this one: whatever the records put off is said now.
    run_later_calls();
    save_settings();
    delete m_locale;
    m_locale = nullptr;
    if (g_gui_ready && wxTheApp)
        if (MyApp* app = dynamic_cast<MyApp*>(wxTheApp))
            app->eventLoopExit();
}

// ---- settings and log ------------------------------------------------------

void SketchUpExtension::save_settings()
{
    ParameterMap product;
    get_settings(product);
    for (const auto& entry : product)
        m_settings[entry.first] = entry.second;
    if (m_settings_file.empty())
        return;
    if (!writeSettingsFile(m_settings_file, m_settings))
        log("Settings not written: " + m_settings_file);
}

std::string log_excerpt(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // Cut on a character boundary, and say how long the whole was.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "... [" + std::to_string(text.size()) + " bytes]";
}

void SketchUpExtension::log(const std::string& text)
{
    if (m_log_file.empty())
        return;
    std::ofstream out(std::filesystem::u8path(m_log_file), std::ios::out | std::ios::app);
    // A value handed in from outside can be of any size: a line keeps an excerpt.
    if (out)
        out << log_excerpt(text, kLogLineLimit) << "\n" << std::flush;
}

void SketchUpExtension::enableSketchUpWindows(bool) {}

// ---- Ruby module -----------------------------------------------------------

void SketchUpExtension::define_module_function(const char* name, void* function, int argc)
{
    (rb_define_module_function)(m_module, name, reinterpret_cast<VALUE (*)(ANYARGS)>(function), argc);
}

std::string SketchUpExtension::observer_script() const
{
    const std::string& m = m_module_name;
    std::string s = "# encoding: utf-8\nmodule ::" + m + "\n";
    auto observer = [&](const char* name, const char* base, const std::vector<std::string>& methods) {
        s += "  class " + std::string(name) + (base ? std::string(" < ") + base : std::string()) + "\n";
        s += "    include " + m + "\n";
        for (const std::string& def : methods)
            s += "    " + def + "\n";
        s += "  end\n";
    };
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
    observer("ViewObserver", "Sketchup::ViewObserver",
             {"def initialize; @model = Sketchup.active_model; end",
              "def onViewChanged(view); viewChanged(@model, view); end"});
    observer("Tool", nullptr,
             {"def initialize; @view = nil; end",
              "def activate; @view = Sketchup.active_model.active_view; toolActivate(self, @view); end",
              "def deactivate(view); toolDeactivate(self, view); end",
              "def suspend(view); toolSuspend(self, view); end", "def resume(view); toolResume(self, view); end",
              "def draw(view); toolDraw(self, view); end", "def getMenu(menu); toolGetMenu(self, menu); end"});
    s += "  def self.add_menu_item(menu, name, checked, func, args)\n"
         "    item = menu.add_item(name) { send(func, args) }\n"
         "    if checked != 0\n"
         "      menu.set_validation_proc(item) { MF_CHECKED }\n"
         "    else\n"
         "      menu.set_validation_proc(item) { MF_UNCHECKED }\n"
         "    end\n"
         "  end\n";
    s += "  Sketchup.add_observer(AppObserver.new)\n"
         "  @@EntitiesObserver = EntitiesObserver.new\n"
         "  @@Tools = Hash.new\n"
         "  @@Models = Hash.new\n"
         "  @@timer_id = UI.start_timer(0.1, true) { onTimer() }\n";
    s += "end\n";
    return s;
}

// ---- model registry --------------------------------------------------------

SketchUpExtensionModel* SketchUpExtension::init_model()
{
    const std::string guid = getActiveModelGUID();
    if (guid.empty())
        return nullptr;
    auto& by_guid = m_models.get<key_guid_t>();
    auto found = by_guid.find(guid);
    if (found != by_guid.end())
        return found->model.get();

    const unsigned long active = getActiveModel();
    std::vector<std::shared_ptr<SketchUpExtensionModel>> others;
    for (const model_entry_t& entry : m_models)
        if (entry.sketchup_model != active && entry.model)
            others.push_back(entry.model);
    for (const auto& record : others)
        record->write_file();
    others.clear();
    cleanup_models();

    std::error_code ec;
    std::filesystem::current_path(std::filesystem::u8path(m_extension_folder), ec);

    std::shared_ptr<SketchUpExtensionModel> record(create_model());
    if (!record)
        return nullptr;
    m_models.insert(model_entry_t{record, record->m_sketchup_model, guid});
    record->onInit();
    record->read_file();
    return record.get();
}

SketchUpExtensionModel* SketchUpExtension::active_model()
{
    return init_model();
}

std::shared_ptr<SketchUpExtensionModel> SketchUpExtension::hold_model(SketchUpExtensionModel* record) const
{
    for (const model_entry_t& entry : m_models)
        if (entry.model.get() == record)
            return entry.model;
    return std::shared_ptr<SketchUpExtensionModel>();
}

void SketchUpExtension::call_later(unsigned long receiver, double value, unsigned long data)
{
    if (!rb_is_nil(receiver))
        m_later_calls.push_back(later_call_t{receiver, value, data});
}

void SketchUpExtension::run_later_calls()
{
    // A call may queue more; those wait for the next round.
    std::vector<later_call_t> calls;
    calls.swap(m_later_calls);
    for (const later_call_t& c : calls)
        rb_pcall(c.receiver, "call", rb_float(c.value), c.data);
}

SketchUpExtensionModel* SketchUpExtension::find_model(unsigned long sketchup_model)
{
    auto& by_model = m_models.get<key_sketchup_model_t>();
    auto found = by_model.find(sketchup_model);
    return found == by_model.end() ? nullptr : found->model.get();
}

void SketchUpExtension::update_guids()
{
    std::vector<std::shared_ptr<SketchUpExtensionModel>> changed;
    for (const model_entry_t& entry : m_models)
        if (getModelGUID(entry.sketchup_model) != entry.guid)
            changed.push_back(entry.model);
    for (const auto& record : changed) {
        const unsigned long model = record ? record->m_sketchup_model : rb_nil_value;
        auto& by_model = m_models.get<key_sketchup_model_t>();
        auto found = by_model.find(model);
        if (found != by_model.end())
            by_model.erase(found);
        const std::string guid = getModelGUID(model);
        if (!guid.empty())
            m_models.insert(model_entry_t{record, model, guid});
    }
}

void SketchUpExtension::remove_invalid_models()
{
    std::vector<std::shared_ptr<SketchUpExtensionModel>> invalid;
    for (const model_entry_t& entry : m_models) {
        const unsigned long valid = rb_pcall(entry.sketchup_model, "valid?");
        if (rb_is_false(valid) || getModelGUID(entry.sketchup_model).empty())
            invalid.push_back(entry.model);
    }
    auto& by_record = m_models.get<key_model_t>();
    for (const auto& record : invalid)
        by_record.erase(record);
}

void SketchUpExtension::cleanup_models()
{
    std::vector<std::shared_ptr<SketchUpExtensionModel>> records;
    for (const model_entry_t& entry : m_models)
        records.push_back(entry.model);
    for (const auto& record : records) {
        if (!record)
            continue;
        try {
            record->cleanup();
        } catch (const std::exception& e) {
            log(std::string("Error while closing a model: ") + e.what());
        }
    }
    m_models.clear();
    records.clear();
    m_tool_instances.clear();
}

// ---- Ruby classes ----------------------------------------------------------

unsigned long SketchUpExtension::rb_class(RubyClass c) const
{
    auto found = m_ruby_classes.find(c);
    return found == m_ruby_classes.end() ? rb_nil_value : found->second;
}

bool SketchUpExtension::is_of_class(unsigned long value, const char* name) const
{
    if (!name)
        return false;
    const std::string own = rb_value_class_name(value);
    if (own == name)
        return true;
    std::string full;
    if (!rb_to_std_string(rb_pcall(rb_obj_class(value), "name"), full))
        return false;
    return full.size() >= 10 && full.substr(10) == name;
}

bool SketchUpExtension::is_of_class(unsigned long value, RubyClass c) const
{
    return rb_is_true(rb_pcall(value, "instance_of?", rb_class(c)));
}

bool SketchUpExtension::is_kind_of_class(unsigned long value, RubyClass c) const
{
    return is_of_class(value, c) || rb_is_true(rb_pcall(value, "is_a?", rb_class(c)));
}

std::string SketchUpExtension::rb_class_name(unsigned long value) const
{
    std::string name;
    rb_to_std_string(rb_pcall(rb_obj_class(value), "name"), name);
    return name;
}

sml::mat<double, 4, 4> SketchUpExtension::convert_xform(unsigned long t)
{
    sml::mat<double, 4, 4> result{};
    auto number = [](unsigned long v) {
        double d = 0;
        rb_to_double(v, d);
        return d;
    };
    bool all = true;
    for (const char* m : {"origin", "xaxis", "yaxis", "zaxis", "xscale", "yscale", "zscale"}) {
        if (!rb_is_true(rb_pcall(t, "respond_to?", rb_utf8(m)))) {
            all = false;
            break;
        }
    }
    if (all) {
        double v[4][3];
        const char* points[] = {"xaxis", "yaxis", "zaxis", "origin"};
        for (int p = 0; p < 4; ++p) {
            const unsigned long point = rb_pcall(t, points[p]);
            v[p][0] = number(rb_pcall(point, "x"));
            v[p][1] = number(rb_pcall(point, "y"));
            v[p][2] = number(rb_pcall(point, "z"));
        }
        sml::mat<double, 4, 4> a{}, s{};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                a[row * 4 + col] = v[col][row];
        a[15] = 1;
        s[0] = number(rb_pcall(t, "xscale"));
        s[5] = number(rb_pcall(t, "yscale"));
        s[10] = number(rb_pcall(t, "zscale"));
        s[15] = 1;
        return sml::prod(s, a);
    }
    const unsigned long array = rb_pcall(t, "to_a");
    for (int k = 0; k < 16; ++k)
        result[4 * (k % 4) + k / 4] = number(rb_array_at(array, k));
    return result;
}

unsigned long SketchUpExtension::convert_xform(const sml::mat<double, 4, 4>& matrix)
{
    const unsigned long array = rb_new_array(16);
    for (int k = 0; k < 16; ++k)
        rb_array_push(array, rb_float(matrix[4 * (k % 4) + k / 4]));
    return rb_pcall(rb_class(rc_Transformation), "new", array);
}

// ---- tools -----------------------------------------------------------------

void SketchUpExtension::register_tool(SketchUpTool* tool)
{
    const auto registered = m_tool_registry.find(tool->m_name);
    if (registered != m_tool_registry.end()) {
        // The registry owns what it is handed: a refused tool is freed, unless
        // it is the very one registered already.
        if (registered->second.get() != tool)
            delete tool;
        throw std::runtime_error("A tool with the same name has already been registered");
    }
    m_tool_registry[tool->m_name] = std::shared_ptr<SketchUpTool>(tool);
}

void SketchUpExtension::add_tool_instance(SketchUpToolInstance* instance)
{
    m_tool_instances.insert(instance);
}

void SketchUpExtension::remove_tool_instance(SketchUpToolInstance* instance)
{
    m_tool_instances.erase(instance);
}

SketchUpToolInstance* SketchUpExtension::tool_instance_by_tool(unsigned long tool)
{
    auto& by_tool = m_tool_instances.get<2>();
    auto found = by_tool.find(tool);
    return found == by_tool.end() ? nullptr : *found;
}

// ---- help, forums, usage events --------------------------------------------

std::string SketchUpExtension::web_service_host() const
{
    std::string host;
    nk::get_param(g_setting_web_service, m_settings, host);
    return host;
}

std::string SketchUpExtension::product_version_text() const
{
    return std::to_string(m_version[0]) + "." + std::to_string(m_version[1]) + "." + std::to_string(m_version[2]);
}

const std::string& SketchUpExtension::machine_id() const
{
    return m_machine_id;
}

std::string SketchUpExtension::help_url() const
{
    std::string host = web_service_host();
    if (host.empty())
        host = kDefaultHelpHost;
    return url_encode(http_client_t::make_url(host, "/help.php?pn=" + m_product_name + "&pv=" + product_version_text()));
}

std::string SketchUpExtension::forums_url() const
{
    std::string host = web_service_host();
    if (host.empty())
        host = kDefaultHelpHost;
    return url_encode(
        http_client_t::make_url(host, "/forums.php?pn=" + m_product_name + "&pv=" + product_version_text()));
}

void SketchUpExtension::web_log(const std::string& type, const std::string& extra)
{
    if (m_web_logger)
        m_web_logger->log(web_logger_t::event_t(type, m_product_name, product_version_text(), m_machine_id, extra));
}

void SketchUpExtension::on_help()
{
    if (g_gui_ready)
        wxLaunchDefaultBrowser(wxString::FromUTF8(help_url().c_str()));
}

void SketchUpExtension::on_forums()
{
    if (g_gui_ready)
        wxLaunchDefaultBrowser(wxString::FromUTF8(forums_url().c_str()));
}

void SketchUpExtension::show_welcome(wxWindow* parent)
{
    if (m_welcome_shown)
        return;
    bool show = true;
    auto found = m_settings.find("show_welcome");
    if (found != m_settings.end())
        if (const bool* b = std::any_cast<bool>(&found->second))
            show = *b;
    if (show && g_gui_ready) {
        const wxString name = wxString::FromUTF8((m_product_name + " " + m_module_suffix).c_str());
        const wxString html =
            "<html><body><h1>" + _("Welcome to ") + name + "!" + "</h1>" + "<p>" +
            _("To quickly get started, check out the") + " " + "<strong><a href='" +
            wxString::FromUTF8(help_url().c_str()) + "'>" + " " + name + " " + _("online manual") +
            "</strong></a>" + "</p>" + "<p>" +
            _("You can still access the online manual later on by going to the menu") + " " + "<strong>" +
            _("Extensions") + " -> " + name + " -> " + _("Help") + "</strong></p>" + "</body></html>";
        HtmlDlg dlg(parent, _("Welcome"), html, true, wxDefaultPosition, wxSize(450, 300),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "&OK", wxID_OK);
        dlg.Centre();
        dlg.ShowModal();
        if (dlg.dismiss())
            m_settings["show_welcome"] = false;
    }
    m_welcome_shown = true;
}

// ---- module functions ------------------------------------------------------

unsigned long SketchUpExtension::newModel(unsigned long, unsigned long)
{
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

unsigned long SketchUpExtension::activateModel(unsigned long, unsigned long)
{
    return Qtrue;
}

unsigned long SketchUpExtension::quit(unsigned long)
{
    return rb_guard("quit", []() -> unsigned long {
        if (ext())
            ext()->dll_cleanup();
        return Qtrue;
    });
}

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

unsigned long SketchUpExtension::activePathChanged(unsigned long, unsigned long model)
{
    return on_named_model("activePathChanged", model,
                          [&](SketchUpExtensionModel* r) { r->on_active_path_changed(model); });
}

unsigned long SketchUpExtension::deleteModel(unsigned long, unsigned long model)
{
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
        if (crash_handler_t::m_exception_raised)
            return Qfalse;
        SketchUpExtension* e = ext();
        if (!e)
            return Qfalse;
        e->run_later_calls();
        e->remove_invalid_models();
        e->update_guids();
        if (SketchUpExtensionModel* record = e->init_model()) {
            const std::shared_ptr<SketchUpExtensionModel> held = e->hold_model(record);
            record->onTimer();
        }
        e->on_timer();
        return Qtrue;
    });
}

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
        const unsigned long array = rb_new_array(3);
        for (int i = 0; i < 3; ++i)
            rb_array_push(array, rb_int(ext() ? ext()->m_version[i] : 0));
        return array;
    });
}
