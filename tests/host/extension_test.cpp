// The framework started inside the embedded Ruby with the stand-in host's
// API: start-up, settings, the module functions, model records, project data
// in the model, tools, usage events and shut-down.
#define RUBY_DONT_SUBST
#include <ruby.h>

#include "foundation/iface.h"
#include "host/SketchUpExtension.h"
#include "host/SketchUpExtensionModel.h"
#include "host/SketchUpTool.h"
#include "host/SketchUpToolInstance.h"
#include "host/crash_handler.h"
#include "host/ruby_util.h"
#include "host/web_logger.h"
#include "host_test_support.h"
#include "support/Watchdog.h"

#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host_test;

namespace {

// Shared, ordered record of what the probe classes below were called for; SetUp clears it and
// tests clear it again right before the step they check, so whole sequences can be compared.
std::vector<std::string> g_events;

// Records activation, deactivation and drawing, so a test can check the order in which a record
// drives its active tool instance.
class ProbeToolInstance : public SketchUpToolInstance
{
public:
    using SketchUpToolInstance::SketchUpToolInstance;
    void on_activate(unsigned long) override { g_events.push_back("activate"); }
    void on_deactivate(unsigned long) override { g_events.push_back("deactivate"); }
    void on_draw(unsigned long) override { g_events.push_back("draw"); }
};

class ProbeTool : public SketchUpTool
{
public:
    explicit ProbeTool(const std::string& name = "Probe") : SketchUpTool(name) {}
    // Builds a fresh instance bound to this tool and the given model on every call; nothing here
    // keeps the pointer.
    SketchUpToolInstance* create_instance(SketchUpExtensionModel* model) override
    {
        return new ProbeToolInstance(this, model);
    }
};

class ProbeModel : public SketchUpExtensionModel
{
public:
    // The "record" and "record gone" events let tests check when the framework creates and frees a
    // record relative to other steps, for example cleanup then free then create when the active
    // model changes.
    explicit ProbeModel(SketchUpExtension* e) : SketchUpExtensionModel(e) { g_events.push_back("record"); }
    ~ProbeModel() override { g_events.push_back("record gone"); }
    void cleanup() override { g_events.push_back("cleanup"); }
    // An empty project gives the event "set_file_data " with nothing after the space, which is how
    // tests recognise that an empty or damaged project was loaded.
    void set_file_data(const std::vector<char>& bytes) override
    {
        m_payload = bytes;
        g_events.push_back("set_file_data " + std::string(bytes.begin(), bytes.end()));
    }
    // Appends rather than assigns, so whatever the caller already put into bytes stays in front of
    // the payload.
    void get_file_data(std::vector<char>& bytes) override { bytes.insert(bytes.end(), m_payload.begin(), m_payload.end()); }
    void on_layer_changed(unsigned long, unsigned long) override { g_events.push_back("layer changed"); }
    // Calls a Ruby callback (as the batch protocol does), then uses the record.
    void on_timer() override
    {
        // Without a callback the tick does nothing, so the timer work of every other test leaves
        // no events here.
        if (!eval_bool("defined?($tick_callback) && !$tick_callback.nil?"))
            return;
        eval("$tick_callback.call");
        // Touches the record after the Ruby call has returned. If the callback had freed this
        // record, this line would use freed memory; the "after callback" event lets the test check
        // that "record gone" only comes later.
        m_payload.push_back('t');
        g_events.push_back("after callback");
    }

    // The record's project bytes. The framework reads them through get_file_data when it stores
    // the project in the model, and fills them through set_file_data when it reads a project back.
    std::vector<char> m_payload;
};

class ProbeExtension : public SketchUpExtension
{
public:
    void init() override
    {
        // The product's start-up runs last: the framework is complete.
        m_init_saw_module = eval_bool("defined?(InkwaveEx::Tool) == 'constant' && InkwaveEx.respond_to?(:onTimer)");
        // Records whether the log file already exists when the product's start-up runs.
        m_init_saw_log = std::filesystem::exists(m_log_file);
        // Registers the single tool "Probe" at every start; a later registration under the same
        // name throws, as the tool tests show.
        register_tool(new ProbeTool);
    }
    void init_api() override { g_events.push_back("init_api"); }
    SketchUpExtensionModel* create_model() override { return new ProbeModel(this); }
    // Keeps the map the framework hands over, so tests can see which stored keys are withheld from
    // the product.
    void set_settings(const ParameterMap& settings) override { m_handed = settings; }
    // Overwrites product_key whenever the framework asks for settings; the settings test shows
    // this value replacing the stored one at quit.
    void get_settings(ParameterMap& settings) override { settings["product_key"] = std::string("product value"); }

    bool m_init_saw_module = false;
    bool m_init_saw_log = false;
    ParameterMap m_handed;
};

class ExtensionTest : public testing::Test
{
protected:
    // The interpreter lives across tests, so models and observers left by an earlier test are
    // closed and cleared first.
    void SetUp() override
    {
        load_standin_api();
        g_events.clear();
        eval("StandinHost.models.each { |m| StandinHost.close_model(m) }; Sketchup.observers.clear");
        // The data folder follows HOME, so pointing it at a fresh temporary folder gives each test
        // an empty Documents tree; the folder is created because the framework puts its data
        // there.
        m_home.reset(new home_t(m_folder.str()));
        std::filesystem::create_directory(m_folder.path() / "Documents");
    }

    void TearDown() override
    {
        // A test that already stopped leaves no instance, and stop is not run twice.
        if (SketchUpExtension::m_instance)
            stop();
        // Module functions live as long as the interpreter: start afresh.
        eval("InkwaveEx.singleton_class.send(:remove_method, :version) if InkwaveEx.respond_to?(:version)");
        eval("StandinHost.models.each { |m| StandinHost.close_model(m) }; Sketchup.observers.clear");
        m_home.reset();
    }

    // With settings given, the file is written at the path start-up reads, before the instance
    // exists. The instance is installed as the static m_instance before init_instance, and the
    // returned raw pointer stays valid only while m_instance holds it, that is until stop.
    ProbeExtension* start(const ParameterMap* settings = nullptr)
    {
        if (settings) {
            const std::filesystem::path folder = documents() / "InkwaveEx" / "settings";
            std::filesystem::create_directories(folder);
            std::ofstream out(folder / "settings.bin", std::ios::binary);
            iface::write(out, *settings);
        }
        auto e = std::make_shared<ProbeExtension>();
        SketchUpExtension::m_instance = e;
        e->init_instance();
        return e.get();
    }

    // Quitting goes through the same observer notification the host sends, and only then is the
    // static instance released.
    void stop()
    {
        // As the host quits: through the application observer.
        eval("Sketchup.notify_observers(:onQuit)");
        SketchUpExtension::m_instance.reset();
    }

    std::filesystem::path documents() const { return std::filesystem::u8path(user_documents_folder()); }

    // Reads the log of the running instance, so it may only be called between start and stop.
    std::string log_text() const
    {
        return read_file(std::filesystem::u8path(SketchUpExtension::m_instance->m_log_file));
    }

    temp_folder_t m_folder;
    std::unique_ptr<home_t> m_home;
};

}  // namespace

TEST(HostVersion, IsCutIntoThreeNumbers)
{
    // Each case gives the text and the three numbers expected from it.
    const struct
    {
        const char* text;
        unsigned int major, minor, build;
    } cases[] = {{"16.1.1449", 16, 1, 1449}, {"8.0", 8, 0, 0}, {"17", 17, 0, 0}, {"", 0, 0, 0}, {"x.2.3", 0, 2, 3}};
    for (const auto& c : cases) {
        // Preset to 9 so that a part the parser leaves unwritten shows up as a failure, even for
        // the empty text.
        unsigned int v[3] = {9, 9, 9};
        parse_host_version(c.text, v);
        EXPECT_EQ(v[0], c.major) << c.text;
        EXPECT_EQ(v[1], c.minor) << c.text;
        EXPECT_EQ(v[2], c.build) << c.text;
    }
}

TEST_F(ExtensionTest, StartUpPreparesFoldersLogModuleAndTimer)
{
    // Counted relative to the value before start, since the run loop belongs to the interpreter
    // and not to this test.
    const long long timers_before = eval_int("StandinHost.run_loop.timer_count");
    ProbeExtension* e = start();

    // The data folder follows HOME.
    EXPECT_EQ(e->m_data_folder, m_folder.str() + "/Documents/InkwaveEx");
    EXPECT_TRUE(std::filesystem::is_directory(e->m_data_folder + "/tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(e->m_data_folder + "/settings"));
    EXPECT_EQ(e->m_log_file, e->m_data_folder + "/tmp/InkwaveEx.log");
    // A new log holds only its header line.
    EXPECT_EQ(log_text(), "InkwaveEx log\n");
    // No settings file exists before the first quit, and the product gets an empty map.
    EXPECT_FALSE(std::filesystem::exists(e->m_settings_file));
    EXPECT_TRUE(e->m_settings.empty());
    EXPECT_TRUE(e->m_handed.empty());

    EXPECT_EQ(e->m_version[0], 1);
    EXPECT_EQ(e->m_version[2], 22);
    EXPECT_EQ(e->m_module_name, "InkwaveEx");
    EXPECT_EQ(e->m_host_version[0], 16u);
    EXPECT_EQ(e->m_host_version[1], 1u);
    EXPECT_EQ(e->m_host_version[2], 1451u);
    EXPECT_TRUE(e->m_init_saw_module);
    EXPECT_TRUE(e->m_init_saw_log);
    EXPECT_EQ(e->rb_class(SketchUpExtension::rc_Model), eval("Sketchup::Model"));
    EXPECT_EQ(e->rb_class(SketchUpExtension::rc_Transformation), eval("Geom::Transformation"));
    EXPECT_EQ(eval_int("StandinHost.run_loop.timer_count"), timers_before + 1);
    for (const char* f : {"newModel", "quit", "toolDraw", "onTimer", "help", "initAPI"})
        EXPECT_TRUE(eval_bool(std::string("InkwaveEx.respond_to?(:") + f + ")")) << f;
    // version only appears after a successful initAPI.
    EXPECT_FALSE(eval_bool("InkwaveEx.respond_to?(:version)"));
    EXPECT_TRUE(eval_bool("InkwaveEx.class_variable_get(:@@Models).is_a?(Hash)"));

    // Log lines follow in call order.
    e->log("a");
    e->log("b");
    EXPECT_EQ(log_text(), "InkwaveEx log\na\nb\n");

    // Shut-down stops the timer, drops the records and writes the settings.
    eval("StandinHost.new_model");
    // A new model that becomes active gets exactly one record.
    EXPECT_EQ(e->m_models.size(), 1u);
    stop();
    EXPECT_EQ(eval_int("StandinHost.run_loop.timer_count"), timers_before);
    EXPECT_TRUE(eval_bool("StandinHost.errors.empty?"));
    EXPECT_FALSE(eval_bool("InkwaveEx::AppObserver.const_defined?(:InkwaveEx, false)"));
}

TEST_F(ExtensionTest, SettingsSurviveFromOneStartToTheNext)
{
    ProbeExtension* e = start();
    e->m_settings["auto_update"] = false;
    e->m_settings["show_welcome"] = false;
    e->m_settings["product_key"] = std::string("old value");
    // The path is copied while e still points at a live instance, because stop releases it.
    const std::string settings_file = e->m_settings_file;
    stop();
    ASSERT_TRUE(std::filesystem::exists(settings_file));

    // A second start reads the file the first quit wrote.
    e = start();
    bool b = true;
    EXPECT_TRUE(nk::get_param("auto_update", e->m_settings, b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(nk::get_param("show_welcome", e->m_settings, b));
    EXPECT_FALSE(b);
    std::string s;
    EXPECT_TRUE(nk::get_param("product_key", e->m_settings, s));
    EXPECT_EQ(s, "product value");  // get_settings replaced it at the last quit
    // The reserved key is not handed to the product.
    EXPECT_EQ(e->m_handed.count("show_welcome"), 0u);
    EXPECT_EQ(e->m_handed.count("auto_update"), 1u);
    stop();

    // A file cut in the middle of an entry starts with no settings at all.
    const std::string bytes = read_file(settings_file);
    // Cutting the last three bytes leaves the final entry incomplete, and the whole file is
    // refused, not only that entry.
    std::ofstream(settings_file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 3);
    e = start();
    EXPECT_TRUE(e->m_settings.empty());
    EXPECT_TRUE(e->m_handed.empty());
}

// A settings file that is a pipe is refused at start, without waiting for a
// writer; one that cannot be written at quit is kept, and the log says why.
TEST_F(ExtensionTest, SettingsThatCannotBeReadOrWrittenAreLoggedWithTheReason)
{
    const std::filesystem::path folder = documents() / "InkwaveEx" / "settings";
    std::filesystem::create_directories(folder);
    // A named pipe at the settings path: opening it for reading would block until a writer
    // appears.
    ASSERT_EQ(::mkfifo((folder / "settings.bin").c_str(), 0600), 0);
    // Reading the pipe would wait for a writer for ever.
    std::optional<test_support::Watchdog> watchdog(std::in_place, "reading settings that are a pipe");
    ProbeExtension* e = start();
    watchdog.reset();
    EXPECT_TRUE(e->m_settings.empty());
    // The log line names the file and the kind of node that made it refused.
    EXPECT_NE(log_text().find("Settings not read: cannot read " + e->m_settings_file + ": not a regular file: a pipe"),
              std::string::npos)
        << log_text();
    // The pipe is removed so the quit below tries to write a regular file.
    std::filesystem::remove(folder / "settings.bin");

    // Four zero bytes in a file made read-only, so the write at quit fails with a permission
    // error.
    std::ofstream(folder / "settings.bin", std::ios::binary) << std::string(4, '\0');
    ASSERT_EQ(::chmod((folder / "settings.bin").c_str(), 0444), 0);
    // Both paths are copied before stop, since log_text needs a running instance.
    const std::filesystem::path log = std::filesystem::u8path(e->m_log_file);
    const std::string file = e->m_settings_file;
    stop();
    EXPECT_NE(read_file(log).find("Settings not written: " + file + ": cannot write " + file + ": Permission denied"),
              std::string::npos)
        << read_file(log);
    // The refused write leaves the old content byte for byte.
    EXPECT_EQ(read_file(folder / "settings.bin"), std::string(4, '\0'));
}

// A log file that is no regular file (a pipe, with or without a reader, a
// link to a pipe, a folder, a device) neither stops the host nor takes the
// log: the lines go to standard error and the node stays as it was.
TEST_F(ExtensionTest, ALogFileThatIsNoRegularFileSendsTheLogToStandardError)
{
    const std::filesystem::path folder = documents() / "InkwaveEx" / "tmp";
    const std::filesystem::path log = folder / "InkwaveEx.log";
    // In each case, make builds a node at the log path, and type is what symlink_status must still
    // report afterwards, showing the node was left as it was.
    const struct {
        const char* name;
        std::function<void()> make;
        std::filesystem::file_type type;
    } cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, std::filesystem::file_type::fifo},
        {"link to a pipe", [&] {
             ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
             std::filesystem::create_symlink("pipe", log);
         }, std::filesystem::file_type::symlink},
        {"folder", [&] { std::filesystem::create_directory(log); }, std::filesystem::file_type::directory},
        {"link to a device", [&] { std::filesystem::create_symlink("/dev/null", log); },
         std::filesystem::file_type::symlink},
    };
    // Each case runs twice, once with nobody reading and once with a reader on the pipe where
    // there is one.
    for (const bool reader : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reader ? ", a reader on the pipe" : ""));
            // A fresh tmp folder per case, so no node from the previous case is left behind.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            c.make();
            // A reader takes what is written into the pipe, so that a write
            // there would not wait: the log must still not go there.
            const int pipe = reader && std::filesystem::is_fifo(log) ? ::open(log.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            std::string errors;
            {
                // The watchdog covers start through stop, where opening or writing a pipe could
                // block.
                test_support::Watchdog watchdog(std::string("the host starting with its log file a ") + c.name);
                testing::internal::CaptureStderr();
                ProbeExtension* e = start();
                // The log path stays the usual one even though the node there is refused.
                EXPECT_EQ(e->m_log_file, log.string());
                e->log("a line for the log");
                stop();
                errors = testing::internal::GetCapturedStderr();
            }
            EXPECT_NE(errors.find("Cannot open log file: " + log.string() + ": not a regular file"), std::string::npos)
                << errors;
            EXPECT_NE(errors.find("a line for the log\n"), std::string::npos) << errors;
            EXPECT_EQ(std::filesystem::symlink_status(log).type(), c.type);
            if (pipe >= 0) {
                char byte;
                // A read result of 0 means no byte is waiting in the pipe, so the log line went
                // only to standard error.
                EXPECT_EQ(::read(pipe, &byte, 1), 0) << "nothing written into the pipe";
                ::close(pipe);
            }
        }
    }
}

TEST_F(ExtensionTest, CrashUploadPasswordComesFromTheSettings)
{
    // A stale value shows whether start resets the password when the settings hold none.
    crash_handler_t::m_upload_password = "stale";
    start();
    // Settings without the key leave an empty password.
    EXPECT_EQ(crash_handler_t::m_upload_password, "");
    stop();
    ParameterMap settings;
    settings[g_setting_crash_password] = std::string("from the user");
    start(&settings);
    EXPECT_EQ(crash_handler_t::m_upload_password, "from the user");
}

TEST_F(ExtensionTest, UsageEventsGoToTheConfiguredServiceOnly)
{
    // A local HTTP recorder stands in for the usage service; its host is set in the settings so
    // events go there and nowhere else.
    http_recorder_t recorder;
    ParameterMap settings;
    settings[g_setting_web_service] = recorder.host();
    ProbeExtension* e = start(&settings);
    eval("StandinHost.new_model");
    EXPECT_EQ(eval_error("InkwaveEx.initAPI('ABCDEFGHIJKLMNOP', nil)"), "");
    EXPECT_EQ(eval_error("InkwaveEx.initAPI('again', nil)"), "");
    // Three requests are expected: init at start, file for the new model, and iapi for the first
    // initAPI. The second initAPI adds none.
    ASSERT_TRUE(recorder.wait_for(3));
    std::vector<std::string> queries;
    for (const std::string& t : recorder.targets())
        queries.push_back(nk::security::base64ToString(percent_decode(t.substr(t.find('=') + 1))));
    ASSERT_EQ(queries.size(), 3u);
    // rfind with position 0 checks a prefix: the event type comes first, then product name,
    // version and machine id.
    EXPECT_EQ(queries[0].rfind("et=init&pn=Inkwave&pv=1.0.22&mid=" + e->machine_id() + "&ep=", 0), 0u);
    EXPECT_NE(queries[0].find("ep=16.1.1451%20Mac%201.0.22%20P"), std::string::npos) << queries[0];
    EXPECT_EQ(queries[1].rfind("et=file&", 0), 0u);
    EXPECT_NE(queries[2].find("et=iapi&"), std::string::npos);
    // The client name is cut to ten characters: the first ten of the sixteen given are present,
    // and the eleventh never is.
    EXPECT_NE(queries[2].find("&ep=ABCDEFGHIJ"), std::string::npos);
    EXPECT_EQ(queries[2].find("ABCDEFGHIJK"), std::string::npos);
    stop();

    // With no service set, nothing is sent.
    const ParameterMap none;
    // An empty settings map has no service, so the logger stays disabled, and a web_log call on it
    // must return without sending anything.
    e = start(&none);
    EXPECT_FALSE(e->m_web_logger->enabled());
    e->web_log("init", "");
}

TEST_F(ExtensionTest, InitApiChecksItsArgumentsAndDefinesVersionOnce)
{
    start();
    eval("StandinHost.new_model");
    // version is not yet defined before the first successful initAPI.
    EXPECT_EQ(eval_error("InkwaveEx.version"), "NoMethodError: undefined method `version' for InkwaveEx:Module");
    EXPECT_EQ(eval_error("InkwaveEx.initAPI('', nil)"), "TypeError: client_name can't be empty");
    EXPECT_EQ(eval_error("InkwaveEx.initAPI(nil, nil)"), "TypeError: Expected string for client_name");
    EXPECT_EQ(eval_error("InkwaveEx.initAPI(12, nil)"), "TypeError: Expected string for client_name");
    EXPECT_EQ(eval_error("InkwaveEx.initAPI(:sym, nil)"), "TypeError: Expected string for client_name");
    // A client name with a null byte is refused by Ruby's string conversion before the framework
    // uses it.
    EXPECT_EQ(eval_error("InkwaveEx.initAPI(\"a\\0b\", nil)"), "ArgumentError: string contains null byte");
    // None of the refused calls reached the product's init_api.
    EXPECT_TRUE(g_events.empty() || g_events.back() != "init_api");
    EXPECT_TRUE(eval_bool("InkwaveEx.initAPI('client', 1) == true"));
    // A repeated valid call still answers true but does not run init_api again.
    EXPECT_TRUE(eval_bool("InkwaveEx.initAPI('client', 1) == true"));
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "init_api"), 1);
    EXPECT_TRUE(eval_bool("InkwaveEx.version == [1, 0, 22]"));
}

TEST_F(ExtensionTest, OneRecordAtATimeAndItsProjectTravelsWithTheModel)
{
    ProbeExtension* e = start();
    // eval returns the Ruby object as an unsigned long, which is the handle the framework looks
    // records up by.
    const unsigned long a = eval("$a = StandinHost.new_model");
    ASSERT_EQ(e->m_models.size(), 1u);
    auto* record_a = static_cast<ProbeModel*>(e->find_model(a));
    ASSERT_NE(record_a, nullptr);
    // init_model for the active model returns the record already there rather than making a second
    // one.
    EXPECT_EQ(e->init_model(), record_a);  // found again by guid
    record_a->m_payload = {'A', '1'};

    // Another model becomes active: A's project goes into A's document.
    g_events.clear();
    // Only one record exists at a time. The old one is cleaned up and freed before the new model's
    // record is made, and the new model has no project, so an empty load follows.
    const unsigned long b = eval("$b = StandinHost.new_model");
    EXPECT_EQ(e->m_models.size(), 1u);
    EXPECT_EQ(e->find_model(a), nullptr);
    ASSERT_NE(e->find_model(b), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"cleanup", "record gone", "record", "set_file_data "}));
    // A's two payload bytes were stored in A's attribute dictionary before its record went.
    EXPECT_TRUE(eval_bool("$a.attribute_dictionary('Inkwave')['buffer_size'] == 2"));

    // Back to A: the next tick makes A's record, which reads the project.
    g_events.clear();
    // Activating alone makes no record; the next timer tick does, and it loads the project stored
    // in A.
    eval("StandinHost.activate_model($a); InkwaveEx.onTimer");
    ASSERT_NE(e->find_model(a), nullptr);
    EXPECT_EQ(g_events.back(), "set_file_data A1");

    // A closed model's record goes on the next tick, without writing back.
    static_cast<ProbeModel*>(e->find_model(a))->m_payload = {'Z'};
    eval("StandinHost.close_model($a); $a.instance_variable_set(:@valid, false)");
    e->remove_invalid_models();
    EXPECT_EQ(e->find_model(a), nullptr);
    EXPECT_TRUE(eval_bool("$a.attribute_dictionary('Inkwave')['buffer_size'] == 2"));
}

TEST_F(ExtensionTest, SavingWritesTheProjectAndANewGuidKeepsTheRecord)
{
    ProbeExtension* e = start();
    const unsigned long m = eval("$m = StandinHost.new_model");
    auto* record = static_cast<ProbeModel*>(e->find_model(m));
    ASSERT_NE(record, nullptr);
    // 3000 bytes, so the stored buffer_size can be told apart from the two-byte projects of other
    // tests.
    record->m_payload.assign(3000, 'p');
    const std::string file = (m_folder.path() / "first.skp").string();
    eval("$m.save('" + file + "')");
    EXPECT_TRUE(eval_bool("$m.attribute_dictionary('Inkwave')['buffer_size'] == 3000"));

    // Saved under another name, the model gets a new guid: same record.
    const std::string old_guid = eval_string("$m.guid");
    // A save under another name gives the model a new guid.
    eval("$m.save('" + (m_folder.path() / "second.skp").string() + "')");
    EXPECT_NE(eval_string("$m.guid"), old_guid);
    EXPECT_EQ(e->find_model(m), record);
    // The guid index of m_models holds the new guid exactly once, so the record was re-keyed
    // rather than copied.
    EXPECT_EQ(e->m_models.get<SketchUpExtension::key_guid_t>().count(eval_string("$m.guid")), 1u);

    // Reopening the saved file reads the project back.
    g_events.clear();
    // Opening the saved file makes a new model whose record loads the 3000 bytes saved with it.
    eval("StandinHost.open_model('" + file + "')");
    EXPECT_EQ(g_events.back(), "set_file_data " + std::string(3000, 'p'));
}

TEST_F(ExtensionTest, DamagedProjectDataGivesAnEmptyProjectAndALogLine)
{
    ProbeExtension* e = start();
    // The declared buffer size is about 1.9 billion bytes and the declared compressed size is 40,
    // while the single stored chunk holds three numbers.
    eval("$m = Sketchup::Model.new; d = $m.attribute_dictionary('Inkwave', true);"
         "d['serialization_v'] = 2; d['buffer_size'] = 1_900_000_000; d['compressed_size'] = 40; d['0'] = [40, 1, 2]");
    g_events.clear();
    // Added as if opened, so the framework makes a record and reads the project at once.
    eval("StandinHost.add_model($m, :onOpenModel)");
    ASSERT_NE(e->find_model(eval("$m")), nullptr);
    // The damaged data is dropped, and the product gets an empty project instead.
    EXPECT_EQ(g_events.back(), "set_file_data ");
    EXPECT_NE(log_text().find("Project data in the model is damaged"), std::string::npos);
}

// A Ruby callback called from a record's timer work may quit the host or
// switch the active model: the record it came from lives until the call
// returns (no use of a freed record).
TEST_F(ExtensionTest, RecordOutlivesACallbackThatQuitsOrSwitchesTheModel)
{
    // One callback quits the host and the other makes a new active model; either would free the
    // ticking record if it were freed at once.
    const char* callbacks[] = {"InkwaveEx.quit", "StandinHost.new_model"};
    for (const char* callback : callbacks) {
        ProbeExtension* e = start();
        eval("$first = StandinHost.new_model");
        ASSERT_NE(e->find_model(eval("$first")), nullptr);
        g_events.clear();
        // The lambda clears itself first, so ticks during the quit or the model switch do not call
        // it again.
        eval(std::string("$tick_callback = lambda { $tick_callback = nil; ") + callback + " }");
        eval("InkwaveEx.onTimer");
        const auto after = std::find(g_events.begin(), g_events.end(), "after callback");
        const auto gone = std::find(g_events.begin(), g_events.end(), "record gone");
        ASSERT_NE(after, g_events.end()) << callback;
        ASSERT_NE(gone, g_events.end()) << callback;
        // Iterator order in g_events is call order, so this checks the record was freed only after
        // its own tick finished.
        EXPECT_LT(after, gone) << callback << ": the record was freed while its callback ran";
        // Cleared again so the next iteration starts without a callback.
        eval("$tick_callback = nil");
        stop();
    }
}

TEST_F(ExtensionTest, ModelNotificationsFindTheirRecord)
{
    ProbeExtension* e = start();
    eval("$m = StandinHost.new_model; $other = Sketchup::Model.new");
    // Each module function answers whether it handled the call. These values show which model or
    // view argument finds a record; $other has none.
    EXPECT_TRUE(eval_bool("InkwaveEx.saveModel($m) == true"));
    EXPECT_TRUE(eval_bool("InkwaveEx.saveModel($other) == false"));
    EXPECT_TRUE(eval_bool("InkwaveEx.deleteModel($m) == false"));
    EXPECT_TRUE(eval_bool("InkwaveEx.transactionCommit($m) == true"));
    EXPECT_TRUE(eval_bool("InkwaveEx.viewChanged($other, $m.active_view) == true"));
    EXPECT_TRUE(eval_bool("InkwaveEx.toolDraw(Object.new, nil) == false"));
    // A Ruby error in an observer argument never escapes as a crash.
    EXPECT_TRUE(eval_bool("InkwaveEx.layerChanged(nil, nil) == true"));
    EXPECT_TRUE(eval_bool("InkwaveEx.activateModel($other) == true"));

    // Without an active model no record is made.
    eval("StandinHost.close_model($m)");
    e->remove_invalid_models();
    EXPECT_TRUE(eval_bool("InkwaveEx.elementAdded(nil, nil) == false"));
    // A tick with no active model makes no record but still answers true.
    EXPECT_TRUE(eval_bool("InkwaveEx.onTimer == true"));
}

TEST_F(ExtensionTest, LayerVisibilityIsPolledForOldHosts)
{
    ProbeExtension* e = start();
    eval("$m = StandinHost.new_model; $l = $m.layers.add('Walls')");
    SketchUpExtensionModel* record = e->find_model(eval("$m"));
    ASSERT_NE(record, nullptr);
    // A host major version below 15 turns on polling of layer visibility in the record's timer
    // work.
    e->m_host_version[0] = 14;
    g_events.clear();
    // The first poll only takes note of the current visibility.
    record->onTimer();  // first sight: no change reported
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "layer changed"), 0);
    // The layers observer reports the change once, the poll once more.
    eval("$l.visible = false");
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "layer changed"), 1);
    // Two polls after one change report it once more: the second poll sees nothing new.
    record->onTimer();
    record->onTimer();
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "layer changed"), 2);
    // Newer hosts: only the observer.
    e->m_host_version[0] = 15;
    eval("$l.visible = true");
    record->onTimer();
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "layer changed"), 3);
}

TEST_F(ExtensionTest, ToolsAreSelectedToggledAndForgottenWithTheirRecord)
{
    ProbeExtension* e = start();
    // init already registered "Probe", so a second tool under that name is refused.
    EXPECT_THROW(e->register_tool(new ProbeTool), std::runtime_error);
    eval("$m = StandinHost.new_model");
    SketchUpExtensionModel* record = e->find_model(eval("$m"));
    ASSERT_NE(record, nullptr);

    g_events.clear();
    // Toggling an inactive tool activates it.
    record->toggle_tool("Probe");
    ASSERT_NE(record->m_active_tool, nullptr);
    SketchUpToolInstance* instance = record->m_active_tool;
    EXPECT_TRUE(instance->m_active);
    // The framework finds the instance from the Ruby tool object it handed to the host.
    EXPECT_EQ(e->tool_instance_by_tool(instance->sketchup_tool()), instance);
    rb_gv_set("$tool", instance->sketchup_tool());
    EXPECT_TRUE(eval_bool("InkwaveEx.class_variable_get(:@@Tools).key?($tool)"));
    EXPECT_TRUE(eval_bool("InkwaveEx.toolDraw($tool, $m.active_view) == true"));
    // Suspending answers true and leaves the tool active.
    EXPECT_TRUE(eval_bool("InkwaveEx.toolSuspend($tool, $m.active_view) == true"));
    EXPECT_EQ(record->m_active_tool, instance);

    record->toggle_tool("Probe");
    EXPECT_EQ(record->m_active_tool, nullptr);
    EXPECT_FALSE(instance->m_active);
    record->select_tool("Probe");
    // Selecting the active tool again deactivates it and activates it anew, giving the last pair
    // of events below.
    record->select_tool("Probe");  // deactivates and activates again
    EXPECT_EQ(g_events, (std::vector<std::string>{"activate", "draw", "deactivate", "activate", "deactivate",
                                                  "activate"}));
    // An unknown name leaves no tool active.
    record->select_tool("Unknown");
    EXPECT_EQ(record->m_active_tool, nullptr);

    // Dropping the record forgets its instances.
    e->cleanup_models();
    EXPECT_TRUE(e->m_tool_instances.empty());
    EXPECT_FALSE(eval_bool("InkwaveEx.class_variable_get(:@@Tools).key?($tool)"));
    EXPECT_TRUE(eval_bool("InkwaveEx.toolDraw($tool, $m.active_view) == false"));
}

TEST_F(ExtensionTest, RefusedToolIsFreedButTheRegisteredOneStays)
{
    // Static, because a local struct's destructor cannot capture a local variable.
    static int freed = 0;
    struct CountedTool : ProbeTool {
        ~CountedTool() override { ++freed; }
    };
    ProbeExtension* e = start();
    // Reset after start, so only the tool refused below is counted.
    freed = 0;
    EXPECT_THROW(e->register_tool(new CountedTool), std::runtime_error);
    EXPECT_EQ(freed, 1);

    // Handing in the registered tool itself again must not free it.
    SketchUpTool* registered = e->m_tool_registry.at("Probe").get();
    // The pointer already held by the registry is refused without being freed; the registry entry
    // stays the same and still works.
    EXPECT_THROW(e->register_tool(registered), std::runtime_error);
    EXPECT_EQ(e->m_tool_registry.at("Probe").get(), registered);
    eval("$m = StandinHost.new_model");
    SketchUpExtensionModel* record = e->find_model(eval("$m"));
    ASSERT_NE(record, nullptr);
    record->toggle_tool("Probe");
    EXPECT_NE(record->m_active_tool, nullptr);
}

TEST_F(ExtensionTest, CrashFlagStopsTheTimerWork)
{
    ProbeExtension* e = start();
    eval("$m = Sketchup::Model.new; StandinHost.instance_variable_get(:@models) << $m;"
         "StandinHost.instance_variable_set(:@active_model, $m)");
    // While this flag is set, a tick answers false and makes no record.
    crash_handler_t::m_exception_raised = true;
    EXPECT_TRUE(eval_bool("InkwaveEx.onTimer == false"));
    EXPECT_TRUE(e->m_models.empty());
    crash_handler_t::m_exception_raised = false;
    EXPECT_TRUE(eval_bool("InkwaveEx.onTimer == true"));
    EXPECT_EQ(e->m_models.size(), 1u);
}

TEST_F(ExtensionTest, ObserverScriptBehaviour)
{
    start();
    eval("$m = StandinHost.new_model");
    // The view observer keeps the model it was made with.
    EXPECT_TRUE(eval_bool("InkwaveEx::ViewObserver.new.instance_variable_get(:@model).equal?($m)"));
    // Menu items call the named function with one argument.
    eval("$menu = UI.menu('Extensions'); InkwaveEx.add_menu_item($menu, 'Checked', 1, 'help', nil);"
         "InkwaveEx.add_menu_item($menu, 'Plain', 0, 'help', nil)");
    // The third argument picks the check state that the item's validation proc reports.
    EXPECT_TRUE(eval_bool("$menu.item('Checked').validation.call == MF_CHECKED"));
    EXPECT_TRUE(eval_bool("$menu.item('Plain').validation.call == MF_UNCHECKED"));
    // Calling the item's block with no argument ends in an ArgumentError.
    EXPECT_NE(eval_error("$menu.item('Plain').block.call").find("ArgumentError"), std::string::npos);
}

TEST_F(ExtensionTest, TransformationsAndClassTests)
{
    ProbeExtension* e = start();
    // An object that only answers to_a: column after column, as the host's.
    eval("$t = Object.new; def $t.to_a; [1,0,0,0, 0,1,0,0, 0,0,1,0, 4,5,6,1]; end");
    const sml::mat<double, 4, 4> m = e->convert_xform(eval("$t"));
    // m(row, column): the translation 4, 5, 6 lands in column 3 of rows 0 to 2.
    EXPECT_EQ(m(0, 3), 4.0);
    EXPECT_EQ(m(1, 3), 5.0);
    EXPECT_EQ(m(2, 3), 6.0);
    EXPECT_EQ(m(0, 0), 1.0);
    EXPECT_EQ(m(3, 0), 0.0);
    // Converting back gives a Geom::Transformation with the same sixteen numbers.
    rb_gv_set("$back", e->convert_xform(m));
    EXPECT_TRUE(eval_bool("$back.is_a?(Geom::Transformation) && $back.to_a == $t.to_a"));

    // A host transformation: axes and origin, rows scaled by the scales.
    const sml::mat<double, 4, 4> s = e->convert_xform(eval("Geom::Transformation.new([2,0,0,0, 0,2,0,0, 0,0,2,0, 1,2,3,1])"));
    EXPECT_EQ(s(0, 0), 2.0);
    EXPECT_EQ(s(1, 1), 2.0);
    EXPECT_EQ(s(0, 3), 2.0);
    EXPECT_EQ(s(2, 3), 6.0);
    EXPECT_EQ(s(3, 3), 1.0);

    const unsigned long model = eval("Sketchup::Model.new");
    // A class can be named short or in full, or given by its class index.
    EXPECT_TRUE(e->is_of_class(model, "Model"));
    EXPECT_TRUE(e->is_of_class(model, "Sketchup::Model"));
    EXPECT_FALSE(e->is_of_class(model, "Entity"));
    EXPECT_TRUE(e->is_of_class(model, SketchUpExtension::rc_Model));
    EXPECT_EQ(e->rb_class_name(model), "Sketchup::Model");
    const unsigned long layer = eval("Sketchup::Model.new.layers.add('L')");
    // is_of_class asks for the exact class, while is_kind_of_class also accepts subclasses, so a
    // layer passes only the second test for Entity.
    EXPECT_FALSE(e->is_of_class(layer, SketchUpExtension::rc_Entity));
    EXPECT_TRUE(e->is_kind_of_class(layer, SketchUpExtension::rc_Entity));
    EXPECT_FALSE(e->is_kind_of_class(eval("12"), SketchUpExtension::rc_Entity));
}

TEST_F(ExtensionTest, HelpAndForumAddresses)
{
    ProbeExtension* e = start();
    // Without a service setting the default help address is used, with the product name and
    // version as query values.
    EXPECT_EQ(e->help_url(), "http://inkwave.example.com/help.php?pn=Inkwave&pv=1.0.22");
    e->m_settings[g_setting_web_service] = std::string("help.test:8080");
    e->m_product_name = "Ink wave";
    // The service setting replaces the host and port, and the space in the product name is
    // percent-encoded.
    EXPECT_EQ(e->help_url(), "http://help.test:8080/help.php?pn=Ink%20wave&pv=1.0.22");
    EXPECT_EQ(e->forums_url(), "http://help.test:8080/forums.php?pn=Ink%20wave&pv=1.0.22");
}

// A hostile value that reaches the log over and over (here in the message of
// a Ruby error raised by a host call or a callback) leaves a bounded excerpt,
// not the whole value on every call.
TEST_F(ExtensionTest, LogKeepsABoundedExcerptOfAHostileValue)
{
    start();
    eval("$big = 'x' * 2_000_000");
    // Every call raises a RuntimeError whose message is the two-million-byte string.
    const unsigned long raising = eval("lambda { raise $big }");
    for (int i = 0; i < 20; ++i)
        rb_pcall(raising, "call");
    SketchUpExtension::m_instance->log(std::string(2000000, 'y'));
    const std::string log = log_text();
    // Twenty errors plus one long line stay under 200000 bytes of log, so each entry was cut
    // short.
    EXPECT_LT(log.size(), 200000u);
    EXPECT_NE(log.find("Ruby error in call: RuntimeError: xxxx"), std::string::npos);
    // A cut entry ends with its full size in bytes.
    EXPECT_NE(log.find("[2000000 bytes]"), std::string::npos);
    // The limit of 3 bytes would split the two-byte character after "ab", so the cut falls before
    // it. The total of 6 bytes is still reported.
    EXPECT_EQ(log_excerpt("ab\xc3\xa9" "cd", 3), "ab... [6 bytes]");
}
