// Every text the editor window and its dialogs show through the catalogue
// has its German translation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// msgid -> msgstr of a catalogue's one-line entries.
std::set<std::string> translated(const fs::path& po)
{
    std::set<std::string> ids;
    const std::string text = readFile(po);
    static const std::regex entry("msgid \"((?:[^\"\\\\]|\\\\.)+)\"\\s*\\nmsgstr \"((?:[^\"\\\\]|\\\\.)+)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) ids.insert((*it)[1]);
    return ids;
}

}  // namespace

TEST(EditorCatalog, EveryShownTextHasItsGermanTranslation)
{
    const fs::path source(INKWAVE_SOURCE_DIR);
    const std::set<std::string> german = translated(source / "resources" / "locale" / "de" / "Inkwave.po");
    ASSERT_FALSE(german.empty());
    static const std::regex marked("(?:\\b_|wxTRANSLATE)\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)");
    int texts = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(source / "editor")) {
        if (e.path().extension() != ".cpp") continue;
        const std::string code = readFile(e.path());
        for (std::sregex_iterator it(code.begin(), code.end(), marked), end; it != end; ++it) {
            ++texts;
            EXPECT_EQ(german.count((*it)[1]), 1u) << e.path().filename() << ": \"" << (*it)[1] << "\"";
        }
    }
    EXPECT_GT(texts, 50);
}
