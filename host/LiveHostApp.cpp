/*
 * Answers the engine's host questions from the running extension instance and from Ruby calls on
 * the active model. Settings, log, usage events, folders and help go to the extension instance,
 * and each gives null, an empty string or nothing at all when there is none. View size and scene
 * data are read through protected Ruby calls that return nil on failure, and each method checks
 * for that. installLiveHostApp makes one instance and hands it to setHostApp.
 */
#include "host/LiveHostApp.h"

#include <climits>
#include <filesystem>
#include <memory>

#include "host/Extension.h"
#include "host/PagesUtil.h"
#include "host/SketchUpExtension.h"
#include "host/ruby_util.h"
#include "host/url_encode.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

SketchUpExtension* extension() { return SketchUpExtension::m_instance.get(); }

// A file address whose path segments are escaped one by one.
std::string folderUrl(const std::string& folder)
{
    std::string url = "file://";
    for (const fs::path& part : fs::u8path(folder).relative_path()) url += "/" + percent_encode(part.u8string());
    return url + "/";
}

}  // namespace

ParameterMap* LiveHostApp::settings() { return extension() ? &extension()->m_settings : nullptr; }

void LiveHostApp::log(const std::string& line)
{
    if (extension()) extension()->log(line);
}

void LiveHostApp::usageEvent(const std::string& type, const std::string& extra)
{
    if (extension()) extension()->web_log(type, extra);
}

std::string LiveHostApp::extensionFolder() { return extension() ? extension()->m_extension_folder : std::string(); }

std::string LiveHostApp::dataFolder() { return extension() ? extension()->m_data_folder : std::string(); }

std::string LiveHostApp::videosFolder()
{
    // The videos folder exists only on the product's Extension subclass; any other instance gives
    // an empty string.
    const Extension* product = dynamic_cast<const Extension*>(extension());
    return product ? product->m_videosFolder : std::string();
}

std::string LiveHostApp::documentsFolder() { return user_documents_folder(); }

void LiveHostApp::showHelp()
{
    if (extension()) extension()->on_help();
}

void LiveHostApp::enableHostWindows(bool enable) { SketchUpExtension::enableSketchUpWindows(enable); }

void LiveHostApp::redraw() { refreshViewport(); }

bool LiveHostApp::viewSize(int& width, int& height)
{
    const unsigned long view = getActiveView();
    if (rb_is_nil(view)) return false;
    long long w = 0, h = 0;
    // Both sizes must convert, or false is returned and width and height stay as they were.
    if (!rb_to_long_long(rb_pcall(view, "vpwidth"), w) || !rb_to_long_long(rb_pcall(view, "vpheight"), h))
        return false;
    // Checked before narrowing, so a negative or too-large size returns false and leaves the
    // outputs untouched.
    if (w < 0 || h < 0 || w > INT_MAX || h > INT_MAX) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool LiveHostApp::modelFolder(std::string& folder)
{
    fs::path p;
    if (!getActiveModelFolder(p)) return false;
    folder = p.u8string();
    return true;
}

int LiveHostApp::sceneCount()
{
    // A negative count is taken as zero, and a count above INT_MAX is clamped to it.
    const long long count = pageCount(activePages());
    if (count < 0) return 0;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

std::vector<std::string> LiveHostApp::sceneNames()
{
    std::vector<std::string> names;
    const unsigned long pages = activePages();
    const long long count = pageCount(pages);
    for (long long i = 0; i < count; ++i) {
        std::string name;
        // A name that fails to convert is pushed empty, so index i still matches scene i.
        rb_to_std_string(rb_pcall(rb_pcall(pages, "[]", rb_int(i)), "name"), name);
        names.push_back(name);
    }
    return names;
}

double LiveHostApp::slideshowTime()
{
    const unsigned long pages = activePages();
    double seconds = 0.0;
    // A nil pages object or a failed conversion gives 0.0 seconds.
    if (!rb_is_nil(pages)) rb_to_double(rb_pcall(pages, "slideshow_time"), seconds);
    return seconds;
}

float LiveHostApp::sceneTime(int scene, bool end) { return getPageTime(scene, end); }

void LiveHostApp::showSceneTime(float seconds)
{
    const unsigned long pages = activePages();
    if (!rb_is_nil(pages)) rb_pcall(pages, "show_frame_at", rb_float(seconds));
}

// The host hands the address to the desktop's opener as one argument: no
// command line is built from the name.
void LiveHostApp::openFolder(const std::string& folder)
{
    const unsigned long ui = rb_const_protected(0, "UI");
    if (rb_is_nil(ui)) return;
    rb_pcall(ui, "openURL", rb_utf8(folderUrl(folder)));
}

void installLiveHostApp() { setHostApp(std::make_shared<LiveHostApp>()); }

}  // namespace inkwave
