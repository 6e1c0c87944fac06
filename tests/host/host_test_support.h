// Helpers of the host tests: Ruby evaluation, the stand-in host's Ruby API,
// temporary folders and a small HTTP recorder on 127.0.0.1.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host_test {

// Loads the stand-in host's Ruby API once (without its viewport).
void load_standin_api();
// Loads the API and makes the sample model (samples/house.json: scenes
// "Front", "Corner", "Aerial", a 640x480 view) the only one open, so that no
// model a test before left behind is exported.
void open_sample_model();
// Evaluates Ruby; a Ruby error fails the calling test (and answers nil).
unsigned long eval(const std::string& code);
// Evaluates Ruby and answers the error class and message ("" when none).
std::string eval_error(const std::string& code);
std::string eval_string(const std::string& code);
long long eval_int(const std::string& code);
bool eval_bool(const std::string& code);

// A fresh folder under the system's temporary folder, removed at the end.
class temp_folder_t
{
public:
    temp_folder_t();
    ~temp_folder_t();
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Sets HOME for the life of the object.
class home_t
{
public:
    explicit home_t(const std::string& home);
    ~home_t();

private:
    std::string m_old;
    bool m_had;
};

std::string read_file(const std::filesystem::path& p);

// HTTP server on 127.0.0.1 that records request targets. `status` is the
// answer; with `silent` it accepts and never answers.
class http_recorder_t
{
public:
    explicit http_recorder_t(int status = 200, bool silent = false);
    ~http_recorder_t();
    int port() const { return m_port; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> targets();
    // Waits until `count` requests arrived (false when they have not within the
    // watchdog's time, a minute unless given).
    bool wait_for(size_t count, int milliseconds = 60000);

private:
    void serve();

    int m_listen;
    int m_port;
    int m_status;
    bool m_silent;
    std::atomic<bool> m_stop;
    std::mutex m_mutex;
    std::vector<std::string> m_targets;
    std::vector<int> m_open;
    std::thread m_thread;
};

// Decodes "%XX" escapes.
std::string percent_decode(const std::string& s);

}  // namespace host_test
