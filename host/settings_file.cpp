#include "host/settings_file.h"

#include "foundation/AtomicFileWriter.h"
#include "foundation/FileHelpers.h"
#include "foundation/iface.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

bool readSettingsFile(const std::string& path, ParameterMap& settings, std::string& error)
{
    settings.clear();
    try {
        // A pipe, a device or a folder named like the file is refused, never
        // waited on or read for ever.
        nk::RegularFileReader reader(std::filesystem::u8path(path));
        if (!reader.isOpen())
            throw std::runtime_error("cannot read " + path + ": " + reader.error());
        std::istream& in = reader.stream();
        ParameterMap read;
        iface::read(in, read);
        settings = std::move(read);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    settings.clear();
    return false;
}

bool writeSettingsFile(const std::string& path, const ParameterMap& settings, std::string& error)
{
    // The old file stays whole until the new one is: a full disk at quit
    // must not cost the user every setting.
    return nk::writeFileAtomically(std::filesystem::u8path(path), [&](std::ostream& out) {
        iface::write(out, settings);
        return static_cast<bool>(out);
    }, error);
}

bool writeSettingsFile(const std::string& path, const ParameterMap& settings)
{
    std::string error;
    return writeSettingsFile(path, settings, error);
}

ParameterMap unreservedSettings(const ParameterMap& settings, const std::set<std::string>& reserved)
{
    ParameterMap product;
    for (const auto& entry : settings)
        if (!reserved.count(entry.first))
            product.insert(entry);
    return product;
}
