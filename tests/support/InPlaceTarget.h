// A file whose folder's path leaves no room for a temporary's longer name
// beside it (a path of 4085 bytes; a temporary's is 18 longer): every save
// of it, by any user, is written in place.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

inline std::filesystem::path inPlaceTarget(const std::filesystem::path& under, const std::string& name)
{
    std::filesystem::path folder = under;
    while (folder.native().size() + 1 + 200 + 1 + name.size() <= 4085) folder /= std::string(200, 'd');
    folder /= std::string(4085 - folder.native().size() - 1 - 1 - name.size(), 'e');
    std::filesystem::create_directories(folder);
    return folder / name;
}

}  // namespace test_support
