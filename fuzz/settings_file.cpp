// Reads arbitrary bytes as the settings file, as start-up does, and reads
// every setting the program looks up. A refused file leaves no settings; a
// read one must be written and read again to the same map.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "foundation/ParameterMap.h"
#include "foundation/iface.h"
#include "host/settings_file.h"
#include "scratch_file.h"

namespace {

std::string encoded(const ParameterMap& map) {
    std::ostringstream out;
    iface::write(out, map);
    return out.str();
}

// The lookups of start-up, the host tool and the editor window, with the
// types they ask for.
void readKnownSettings(const ParameterMap& settings) {
    bool flag = false;
    std::string text;
    for (const char* key : {"show_welcome", "auto_update", "purge_styles"}) nk::get_param(key, settings, flag);
    for (const char* key : {"crash_upload_password", "web_service_host", "default_preset", "default_preset_name",
                            "default_image_extension", "presets_path", "default_folder_image",
                            "default_folder_project"})
        nk::get_param(key, settings, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile input("-settings.bin");
    static const ScratchFile output("-settings-out.bin");
    if (!input.write(data, size)) return 0;

    ParameterMap settings;
    settings["left over"] = true;
    std::string error;
    if (!readSettingsFile(input.name(), settings, error)) {
        if (!settings.empty() || error.empty()) std::abort();
        return 0;
    }
    readKnownSettings(settings);
    const ParameterMap product = unreservedSettings(settings, {"show_welcome"});
    if (product.count("show_welcome") || product.size() + settings.count("show_welcome") != settings.size())
        std::abort();

    // Shut-down writes what start-up read.
    if (!writeSettingsFile(output.name(), settings)) std::abort();
    ParameterMap again;
    if (!readSettingsFile(output.name(), again, error) || encoded(again) != encoded(settings)) std::abort();
    return 0;
}
