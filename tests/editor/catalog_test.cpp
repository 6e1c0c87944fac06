// Every text the product marks for translation has its German entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The texts a source marks for translation (_, wxTRANSLATE, or
// wxGetTranslation of a literal), with adjacent literals joined, as they
// stand in the source (escapes kept, as in a catalogue's msgid).
std::vector<std::string> markedTexts(const std::string& code)
{
    static const std::regex marked("(?:\\b_|\\bwxTRANSLATE|\\bwxGetTranslation)\\(\\s*((?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+)\\)");
    static const std::regex piece("\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::vector<std::string> texts;
    for (std::sregex_iterator it(code.begin(), code.end(), marked), end; it != end; ++it) {
        const std::string literals = (*it)[1];
        std::string text;
        for (std::sregex_iterator p(literals.begin(), literals.end(), piece); p != end; ++p) text += (*p)[1];
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

TEST(Catalog, MarkedTextsAreFoundWithTheirLiteralsJoined)
{
    const std::string code = "a(_(\"One\")); wxTRANSLATE(\"Two \"\n  \"parts\"); wxGetTranslation(\"Three \\\"q\\\"\");"
                             " wxGetTranslation(text); my_(\"no\");";
    EXPECT_EQ(markedTexts(code), (std::vector<std::string>{"One", "Two parts", "Three \\\"q\\\""}));
}

// Every text of the product's windows, widgets and animation export that is
// marked for translation has its German entry.
TEST(Catalog, EveryMarkedTextHasItsGermanTranslation)
{
    const fs::path source(INKWAVE_SOURCE_DIR);
    // The host framework's texts have a catalogue of their own; both load.
    std::set<std::string> german = translated(source / "resources" / "locale" / "de" / "Inkwave.po");
    ASSERT_FALSE(german.empty());
    for (const std::string& text : translated(source / "resources" / "locale" / "de" / "SketchUpExtension.po"))
        german.insert(text);
    std::map<std::string, int> textsPerFolder;
    for (const char* folder : {"foundation", "engine", "host", "layers", "widgets", "editor", "animation"}) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(source / folder)) {
            if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
            for (const std::string& text : markedTexts(readFile(e.path()))) {
                ++textsPerFolder[folder];
                EXPECT_EQ(german.count(text), 1u) << fs::relative(e.path(), source) << ": \"" << text << "\"";
            }
        }
    }
    // The scan finds what these folders mark (a broken pattern finds nothing).
    EXPECT_GT(textsPerFolder["editor"], 50);
    EXPECT_GE(textsPerFolder["widgets"], 12);
    EXPECT_GE(textsPerFolder["animation"], 12);
}
