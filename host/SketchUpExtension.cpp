// The extension object: start-up and shut-down, folders, settings and log,
// the host's Ruby classes, tools, help and usage events. The model registry
// is in SketchUpExtensionModels.cpp, the Ruby module and its functions in
// SketchUpExtensionModule.cpp.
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
#include <fcntl.h>
#include <sys/stat.h>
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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>

// Keys kept out of what set_settings hands to the product; "show_welcome" is handled here by
// show_welcome.
std::set<std::string> g_reserved_settings = {"show_welcome"};
// Settings key for the web service host. It feeds help and forum links, usage events and the crash
// handler's webhook domain.
const char* const g_setting_web_service = "web_service_host";
// Settings key whose value load_settings gives to crash_handler_t as the upload password.
const char* const g_setting_crash_password = "crash_upload_password";

// The one extension object that the free functions and the live host view reach through; every
// user checks it for null.
std::shared_ptr<SketchUpExtension> SketchUpExtension::m_instance;

namespace {

// Where help pages are opened when no web service is configured.
const char* const kDefaultHelpHost = "inkwave.example.com";
const char* const kCrashUploadDomain = "crash.inkwave.example.com";
const char* const kCrashUploadUser = "inkwave";

// Its address lies inside this library, so dladdr on it gives the path of the library file.
int g_library_anchor = 0;

// Set in dll_init from whether the toolkit started. It gates every dialog, browser launch, image
// handler and locale step, so that without a display they fall back or are skipped.
bool g_gui_ready = false;

// Keeps the toolkit's application factory linked in.
struct app_factory_registration_t
{
    // Runs at library load, before any Ruby call, through this static object's constructor.
    app_factory_registration_t() { register_app_factory(); }
} g_app_factory_registration;

std::string join(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

// Opens the log for appending only when it is a regular file or new: a pipe
// put in its place would stop the host's main thread in open() or write(),
// a device would swallow the log. -1 otherwise, with the reason.
int open_log_file(const std::string& path, std::string& why)
{
    // O_NONBLOCK makes opening a FIFO without a reader fail with ENXIO instead of blocking, and
    // O_NOFOLLOW fails on a symbolic link with ELOOP.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                          0666);
    if (fd < 0) {
        // A pipe without a reader, a link, a folder.
        why = errno == ENXIO || errno == ELOOP || errno == EISDIR ? "not a regular file" : std::strerror(errno);
        return -1;
    }
    struct stat st;
    // A FIFO that does have a reader opens fine, so the file type is checked on the open
    // descriptor itself.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return -1;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool write_whole(int fd, const std::string& text)
{
    // Loops over partial writes and retries when interrupted by a signal. A result of 0 or any
    // other error gives false, so the caller can fall back to standard error.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Before the toolkit is up, or without a display, the message goes to standard error instead of a
// dialog.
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
    // Uses the first non-empty first line of the two machine-id files, then the host name, and an
    // empty seed if all of them fail.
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
    // FNV-1a over "Inkwave:" followed by the seed. The same seed always gives the same 16
    // lowercase hex digits, and the raw seed is never stored.
    unsigned long long h = 1469598103934665603ULL;  // FNV-1a
    for (unsigned char c : "Inkwave:" + seed) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", h);
    return text;
}

// Installed as the toolkit's assert handler; a failed check becomes one log line and no dialog.
// Nothing is logged before the extension object exists.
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
    // Exceptions are swallowed because this runs as a Ruby end proc, and nothing may escape into
    // the interpreter.
    try {
        if (SketchUpExtension::m_instance) {
            SketchUpExtension::m_instance->m_models.clear();
            SketchUpExtension::m_instance->m_tool_instances.clear();
        }
    } catch (...) {
    }
}

}  // namespace

// ---- free helpers ----------------------------------------------------------

std::string extension_library_folder()
{
    // With no path from dladdr, or a path with no slash, the result is empty. For "/a/b/lib.so" it
    // is "/a/b".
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
    // With HOME unset, home is empty and the Documents fallback below is skipped.
    const std::string home = env_home ? env_home : "";
    std::string folder = wxTheApp ? std::string(wxStandardPaths::Get().GetDocumentsDir().utf8_str()) : home;
    // Trailing slashes are trimmed but a lone "/" is kept. "/home/u/" becomes "/home/u", which
    // then matches HOME="/home/u" and gives "/home/u/Documents" when that folder exists.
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
    // Splits on punctuation and spaces. "23.1.340" gives tokens 23, 1 and 340, and "23, 1" gives
    // 23 and 1.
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
    // All three slots are zeroed first. A missing token, or one that is not wholly decimal such as
    // "1b", leaves 0 in its slot, and larger numbers are dropped as well. stoul exceptions are
    // swallowed.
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

// m_tool_instances holds raw pointers it does not own, so it is emptied before the members that
// own the instances are destroyed.
SketchUpExtension::~SketchUpExtension()
{
    // The index only borrows the instances; forget them before the records go.
    m_tool_instances.clear();
}

// Entry from the host's `require`. A failing dll_init is logged, but log writes nothing until
// m_log_file is set, so an early failure may leave no trace.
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
// Empty hooks that the product side can override: cleanup runs at shut-down, on_timer on the Ruby
// timer, and set_settings and get_settings take and give the product's settings.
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
    // Both are installed before anything else, so that the engine and windows have a host to call
    // from the very start.
    inkwave::installLiveHostApp();
    // Installation folder and the toolkit.
    const std::string folder = extension_library_folder();
    {
        // The folder in effect before Dir.chdir below is kept in m_start_folder, and a failure to
        // read it is ignored.
        std::error_code ec;
        const std::filesystem::path start = std::filesystem::current_path(ec);
        if (!ec)
            m_start_folder = start.u8string();
    }
    // Set before wxInitialize, so that assertions during the toolkit's start already go to the
    // log.
    wxSetAssertHandler(assert_to_log);
    // The toolkit starts once per process; without a display it stays off
    // and the windows, message boxes and the locale are skipped.
    static const bool gui_started = wxInitialize() && wxTheApp != nullptr;
    // gui_started is computed once per process by the static initialiser; a later dll_init reuses
    // it and does not start the toolkit again.
    g_gui_ready = gui_started && wxTheApp != nullptr;
    m_extension_folder = folder;

    // Data folders.
    std::string error;
    // An early return leaves no log file, no settings file name and no Ruby module, and log and
    // save_settings then do nothing.
    if (!make_data_folders(user_documents_folder(), error)) {
        show_error("Cannot create the directories in the All Users folder: " + error);
        return;
    }

    // Log, emptied at each start; when it is no regular file, the log goes
    // to standard error and the host carries on.
    m_log_file = join(m_tmp_folder, m_module_name + ".log");
    {
        std::string why;
        // The log is truncated and given a header at every start. If it cannot be opened, later
        // lines go to standard error through log.
        const int fd = open_log_file(m_log_file, why);
        const std::string header = m_module_name + " log\n";
        if (fd < 0)
            std::fprintf(stderr, "Cannot open log file: %s: %s; the log goes to standard error\n", m_log_file.c_str(),
                         why.c_str());
        else if (::ftruncate(fd, 0) != 0 || !write_whole(fd, header))
            std::fprintf(stderr, "Cannot write log file: %s: %s\n", m_log_file.c_str(), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
    }

    // Settings.
    m_settings_file = join(m_settings_folder, "settings.bin");
    // Must follow make_data_folders, because m_settings_folder is set there; it must also precede
    // the web logger, which reads web_service_host.
    load_settings();

    // Network library, PNG handler.
    curl_global_init(CURL_GLOBAL_ALL);
    // Looked up once here and reused below for os_language, version, is_pro? and the class table;
    // all of these uses check it for nil.
    const unsigned long sketchup = rb_const_protected(0, "Sketchup");
    if (g_gui_ready && !wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);

    // Locale and catalogs.
    if (g_gui_ready) {
        const wxString resources = wxString::FromUTF8(join(m_extension_folder, "Resources").c_str());
        {
            // Logging is muted only for the locale's creation, in its own scope, and again for
            // adding catalogs further down.
            wxLogNull quiet;  // only C locales may exist: no dialog about it
            m_locale = new wxLocale;
            m_locale->Init(wxLANGUAGE_ENGLISH_US, wxLOCALE_LOAD_DEFAULT);
        }
        if (!wxTranslations::Get())
            wxTranslations::Set(new wxTranslations);
        if (wxTranslations* translations = wxTranslations::Get()) {
            std::string language;
            // The host's language has '-' changed to '_', so "en-US" is passed as "en_US".
            if (!rb_is_nil(sketchup) && rb_to_std_string(rb_pcall(sketchup, "os_language"), language) &&
                !language.empty()) {
                for (char& c : language)
                    if (c == '-')
                        c = '_';
                translations->SetLanguage(wxString::FromUTF8(language.c_str()));
            }
        }
        // The catalog lookup path must be added before AddCatalog, or the catalogs in Resources
        // are not found.
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(resources);
        wxLogNull quiet;
        m_locale->AddCatalog("SketchUpExtension");
        m_locale->AddCatalog(wxString::FromUTF8(m_product_name.c_str()));
    }

    // Usage-event logger; without a configured service nothing is sent.
    m_web_logger = std::make_shared<web_logger_t>(web_service_host(), "/log.php");

    // The Ruby module and its functions.
    m_module = rb_define_module(m_module_name.c_str());
    // Each Ruby module function is bound to a C function; the last argument is the number of Ruby
    // arguments the function takes.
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
    // Registered once the module exists, so the records are dropped at interpreter exit while Ruby
    // can still take their destructors' calls.
    rb_set_end_proc(release_records_at_exit, Qnil);

    // The installation is the current directory (relative resources).
    const unsigned long dir = rb_const_protected(0, "Dir");
    // After this chdir, relative resource paths resolve against the installation folder;
    // m_start_folder above keeps the folder in effect before it.
    if (!rb_is_nil(dir))
        rb_pcall(dir, "chdir", rb_enc_str_new_2(m_extension_folder.c_str(), "UTF-8"));

    // Host version.
    std::string version_text;
    if (!rb_is_nil(sketchup))
        rb_to_std_string(rb_pcall(sketchup, "version"), version_text);
    // Runs even when the host gave no version; the version then stays 0.0.0.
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
    // An entry without a name stores its scope itself (the Sketchup or Geom module). When the
    // scope is nil, every class in it is stored as nil, and rb_class then answers nil for it.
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
    // "P" when the host answers is_pro? with true, else "M", which also covers an unreadable host.
    extra += (!rb_is_nil(sketchup) && rb_is_true(rb_pcall(sketchup, "is_pro?"))) ? "P" : "M";
    {
        // If an "src" file exists in the installation folder, its first line is appended to the
        // start-up event, with a trailing carriage return removed.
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

// create_directory is not recursive, so documents_folder must already exist, and the data folder
// has to be made before tmp and settings inside it. Folders that already exist are left as they
// are.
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
        // Only filesystem exceptions are caught here; the message becomes the text of the start-up
        // error.
        error = e.what();
        return false;
    }
    return true;
}

void SketchUpExtension::load_settings()
{
    // A missing settings file is not an error and leaves the settings empty; a file that cannot be
    // read is logged.
    m_settings.clear();
    std::error_code ec;
    std::string error;
    if (std::filesystem::exists(std::filesystem::u8path(m_settings_file), ec) &&
        !readSettingsFile(m_settings_file, m_settings, error))
        log("Settings not read: " + error);
    std::string password;
    // These two values are copied into static members of crash_handler_t, so they take effect for
    // every crash report from now on.
    if (nk::get_param(g_setting_crash_password, m_settings, password))
        crash_handler_t::m_upload_password = password;
    std::string service;
    if (nk::get_param(g_setting_web_service, m_settings, service))
        crash_handler_t::m_report_webhook_domain = service;
    // The product gets the settings without the reserved keys; save_settings later merges its
    // get_settings back over the full map.
    set_settings(unreservedSettings(m_settings, g_reserved_settings));
}

// ---- shut-down -------------------------------------------------------------

void SketchUpExtension::dll_cleanup()
{
    // "::": the script may run inside a method of an observer class, whose
    // scope would otherwise get a module of the same name.
    rb_eval_protected("module ::" + m_module_name + " \n \t\t  UI.stop_timer(@@timer_id) \n \t\t\nend \n");
    // The product's own cleanup runs first, then the models are cleaned up, and only then is
    // settings saving done.
    cleanup();
    cleanup_models();
    // No tick comes after this one: whatever the records put off is said now.
    run_later_calls();
    // Settings are saved after the product's cleanup, so they include what get_settings returns at
    // that point.
    save_settings();
    delete m_locale;
    m_locale = nullptr;
    // Pending toolkit events are handled one last time, since the timer that pumps them is stopped
    // in eventLoopExit.
    if (g_gui_ready && wxTheApp)
        if (MyApp* app = dynamic_cast<MyApp*>(wxTheApp))
            app->eventLoopExit();
}

// ---- settings and log ------------------------------------------------------

void SketchUpExtension::save_settings()
{
    ParameterMap product;
    get_settings(product);
    // Keys the product returns overwrite the stored values, and the reserved keys are kept as they
    // are.
    for (const auto& entry : product)
        m_settings[entry.first] = entry.second;
    // Empty when dll_init returned before naming the file; the merge above still updates
    // m_settings in memory.
    if (m_settings_file.empty())
        return;
    std::string error;
    if (!writeSettingsFile(m_settings_file, m_settings, error))
        log("Settings not written: " + m_settings_file + ": " + error);
}

std::string log_excerpt(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // Cut on a character boundary, and say how long the whole was.
    size_t cut = limit;
    // Moves back off UTF-8 continuation bytes. With limit 5 and "abcdé" (6 bytes, é at bytes 4 and
    // 5), text[5] is a continuation byte, so cut becomes 4 and the result is "abcd... [6 bytes]".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "... [" + std::to_string(text.size()) + " bytes]";
}

void SketchUpExtension::log(const std::string& text)
{
    // Nothing is logged before dll_init has named the log file.
    if (m_log_file.empty())
        return;
    // A value handed in from outside can be of any size: a line keeps an excerpt.
    const std::string line = log_excerpt(text, kLogLineLimit) + "\n";
    std::string why;
    // The file is reopened for each line, through the same checks as at start-up, so a FIFO or
    // link put in its place later is refused and the line goes to standard error.
    const int fd = open_log_file(m_log_file, why);
    const bool written = fd >= 0 && write_whole(fd, line);
    if (fd >= 0)
        ::close(fd);
    if (!written)
        (void)!std::fwrite(line.data(), 1, line.size(), stderr);
}

// Does nothing, whatever it is passed.
void SketchUpExtension::enableSketchUpWindows(bool) {}

// ---- Ruby classes ----------------------------------------------------------

unsigned long SketchUpExtension::rb_class(RubyClass c) const
{
    // Classes missing from the table, or stored as nil at start-up, come back as nil.
    auto found = m_ruby_classes.find(c);
    return found == m_ruby_classes.end() ? rb_nil_value : found->second;
}

bool SketchUpExtension::is_of_class(unsigned long value, const char* name) const
{
    if (!name)
        return false;
    // An exact match on rb_value_class_name comes first; otherwise the class's full name is
    // compared from its eleventh character onward.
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
    // instance_of? matches the exact class only; is_kind_of_class below also takes subclasses,
    // through is_a?.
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
    // The axes form is used only when all seven methods exist; otherwise the transformation is
    // read through to_a.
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
        // The columns of a are xaxis, yaxis, zaxis and origin in that order, with a[row*4+col]
        // stored row by row and a bottom row of 0 0 0 1.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                a[row * 4 + col] = v[col][row];
        a[15] = 1;
        s[0] = number(rb_pcall(t, "xscale"));
        s[5] = number(rb_pcall(t, "yscale"));
        s[10] = number(rb_pcall(t, "zscale"));
        s[15] = 1;
        // s holds the three scales on its diagonal and is the first factor of the product, with a
        // as the second.
        return sml::prod(s, a);
    }
    const unsigned long array = rb_pcall(t, "to_a");
    // to_a is read column by column. Element k goes to row k%4, column k/4, so k=1 goes to index 4
    // and k=12 to index 3. Elements that cannot be read become 0.
    for (int k = 0; k < 16; ++k)
        result[4 * (k % 4) + k / 4] = number(rb_array_at(array, k));
    return result;
}

unsigned long SketchUpExtension::convert_xform(const sml::mat<double, 4, 4>& matrix)
{
    const unsigned long array = rb_new_array(16);
    // Inverse of the to_a reading above: entry k of the array is matrix[4*(k%4)+k/4].
    for (int k = 0; k < 16; ++k)
        rb_array_push(array, rb_float(matrix[4 * (k % 4) + k / 4]));
    return rb_pcall(rb_class(rc_Transformation), "new", array);
}

// ---- tools -----------------------------------------------------------------

void SketchUpExtension::register_tool(SketchUpTool* tool)
{
    // Names must be unique. On a duplicate the registry still takes ownership: a different pointer
    // is deleted before the throw, so the caller must not use it after the exception.
    const auto registered = m_tool_registry.find(tool->m_name);
    if (registered != m_tool_registry.end()) {
        // The registry owns what it is handed: a refused tool is freed, unless
        // it is the very one registered already.
        if (registered->second.get() != tool)
            delete tool;
        throw std::runtime_error("A tool with the same name has already been registered");
    }
    // From here the shared_ptr owns the tool, and the caller must not delete it.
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
    // Looks the instance up by its Ruby tool value in the third index of the set; returns null
    // when there is none.
    auto& by_tool = m_tool_instances.get<2>();
    auto found = by_tool.find(tool);
    return found == by_tool.end() ? nullptr : *found;
}

// ---- help, forums, usage events --------------------------------------------

std::string SketchUpExtension::web_service_host() const
{
    // Empty when the setting is missing; callers take empty to mean that no service is configured.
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
    // The default host is used only for links; usage events with no configured service send
    // nothing.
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
    // Does nothing until dll_init has created the web logger.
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
    // Runs at most once per session, whether or not the dialog was actually shown.
    if (m_welcome_shown)
        return;
    bool show = true;
    // Only a stored bool is honoured; a "show_welcome" value of any other type leaves the dialog
    // on.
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
        // Dismissing the dialog stores false in the settings, and save_settings keeps it for later
        // sessions.
        if (dlg.dismiss())
            m_settings["show_welcome"] = false;
    }
    m_welcome_shown = true;
}
