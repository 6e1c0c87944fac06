/*
 * Reads what the panel viewer shows, a descriptor list plus a parameter map, from a file in either
 * a commented JSON text form or a binary map read through iface::read. readPanelFile picks the
 * form by the first non-blank byte. Text goes through TextReader, a recursive-descent parser that
 * builds std::any trees of ParameterMap, vectors, strings, int and float, then narrows some
 * objects and lists into typed values. Both forms end in fromRoot, which copies the descriptors,
 * fills the parameters with descriptor defaults and overlays any given "parameters". Every failure
 * is a false return with a message; text errors carry the line where parsing stopped.
 */
#include "tools/PanelFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include <wx/gdicmn.h>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "foundation/iface.h"

namespace panel_viewer {

namespace {

// A small JSON reader producing parameter-map values; it stops at the first
// error, and at nesting deeper than a panel needs.
class TextReader {
public:
    // Keeps only a reference to text, so the string must outlive the reader.
    explicit TextReader(const std::string& text) : m_text(text) {}

    // Exactly one value must make up the document; anything after it except blanks and comments is
    // an error. Each parse error is thrown by fail and caught here, so the first error ends the
    // parse.
    bool document(std::any& value, std::string& error)
    {
        try {
            value = parseValue(0);
            skipBlanks();
            if (m_pos != m_text.size()) fail("text after the document");
            return true;
        } catch (const std::runtime_error& e) {
            error = "line " + std::to_string(line()) + ": " + e.what();
            return false;
        }
    }

private:
    // The top value is parsed at depth 0 and each object or array adds one, so a value inside 33
    // nested containers has depth 33 and fails.
    static const int kMaxDepth = 32;

    [[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

    int line() const
    {
        int n = 1;
        for (size_t i = 0; i < m_pos && i < m_text.size(); ++i) n += m_text[i] == '\n';
        return n;
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            // '#' comments are an addition to JSON; they are skipped wherever blanks are allowed.
            if (c == '#') {  // comments run to the end of the line
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_pos;
            } else {
                break;
            }
        }
    }

    // Skips blanks first, so callers never need to.
    bool take(char c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!take(c)) fail(std::string("'") + c + "' expected");
    }

    std::any parseValue(int depth)
    {
        if (depth > kMaxDepth) fail("nested too deeply");
        skipBlanks();
        if (m_pos >= m_text.size()) fail("value expected");
        const char c = m_text[m_pos];
        if (c == '{') return parseObject(depth);
        if (c == '[') return parseArray(depth);
        if (c == '"') return parseString();
        // Keywords match by prefix; whatever follows them is left for the caller to check.
        if (m_text.compare(m_pos, 4, "true") == 0) return m_pos += 4, std::any(true);
        if (m_text.compare(m_pos, 5, "false") == 0) return m_pos += 5, std::any(false);
        if (m_text.compare(m_pos, 4, "null") == 0) return m_pos += 4, std::any();
        // Anything else is tried as a number; a letter there gives an empty token and "value
        // expected".
        return parseNumber();
    }

    std::any parseNumber()
    {
        const size_t start = m_pos;
        bool real = false;
        // Collects sign, digit, dot and exponent characters; any '.', 'e' or 'E' makes the token
        // real, so "12" becomes int 12 and "1e3" float 1000.
        while (m_pos < m_text.size() && std::string("+-0123456789.eE").find(m_text[m_pos]) != std::string::npos)
            real |= std::string(".eE").find(m_text[m_pos++]) != std::string::npos;
        const std::string token = m_text.substr(start, m_pos - start);
        char* end = nullptr;
        if (token.empty()) fail("value expected");
        if (!real) {
            const long v = std::strtol(token.c_str(), &end, 10);
            // strtol must consume the whole token, so "1-2" stops at "-2" and fails; the value
            // must also fit a 32-bit int.
            if (*end || v < INT32_MIN || v > INT32_MAX) fail("bad number " + token);
            return static_cast<int>(v);
        }
        const float v = std::strtof(token.c_str(), &end);
        if (*end) fail("bad number " + token);
        return v;
    }

    std::string parseString()
    {
        expect('"');
        std::string out;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            char c = m_text[m_pos++];
            if (c == '\\' && m_pos < m_text.size()) {
                c = m_text[m_pos++];
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
            }
            out += c;
        }
        // Running out of text before the closing quote is an error rather than an empty or partial
        // string.
        if (m_pos >= m_text.size()) fail("unterminated text");
        ++m_pos;
        return out;
    }

    std::any parseObject(int depth)
    {
        expect('{');
        ParameterMap map;
        if (!take('}')) {
            do {
                skipBlanks();
                const std::string key = parseString();
                expect(':');
                // map[key] assignment means a repeated key keeps its last value.
                map[key] = parseValue(depth + 1);
            } while (take(','));
            expect('}');
        }
        return special(map);
    }

    // {"rgba": [...]}, {"rgb": [...]}, {"size": [w, h]}: typed values.
    static std::any special(const ParameterMap& map)
    {
        // Only a one-key object whose value is a list of numbers can become a typed value:
        // {"size": [320, 200]} becomes wxSize(320, 200), while {"rgb": [1, 0]} has two numbers and
        // stays a map.
        if (map.size() != 1) return map;
        const auto* list = std::any_cast<std::vector<std::any>>(&map.begin()->second);
        if (!list) return map;
        std::vector<float> v;
        for (const std::any& e : *list) {
            float f = 0;
            // Any element that get_param cannot read as a float leaves the object a map.
            if (!nk::get_param(e, f, std::integral_constant<bool, true>())) return map;
            v.push_back(f);
        }
        const std::string& key = map.begin()->first;
        if (key == "rgba" && v.size() == 4) return nk::math::vec4<float>(v[0], v[1], v[2], v[3]);
        if (key == "rgb" && v.size() == 3) return nk::math::vec3<float>(v[0], v[1], v[2]);
        // The cast truncates, so 320.7 becomes 320.
        if (key == "size" && v.size() == 2) return wxSize(static_cast<int>(v[0]), static_cast<int>(v[1]));
        return map;
    }

    std::any parseArray(int depth)
    {
        expect('[');
        std::vector<std::any> list;
        if (!take(']')) {
            do list.push_back(parseValue(depth + 1));
            while (take(','));
            expect(']');
        }
        return typedList(list);
    }

    // True only for a non-empty list whose elements all hold T, so an empty list always stays a
    // vector of std::any.
    template <class T>
    static bool all(const std::vector<std::any>& list)
    {
        for (const std::any& e : list)
            if (!std::any_cast<T>(&e)) return false;
        return !list.empty();
    }

    static std::any typedList(const std::vector<std::any>& list)
    {
        // Inner arrays are already converted by the time the outer list is checked, so [["Low",
        // "0"], ["High", "1"]] arrives as two vectors of strings and becomes two pairs; one inner
        // list of another length leaves the whole list untyped.
        if (all<ParameterMap>(list)) {
            std::vector<ParameterMap> maps;
            for (const std::any& e : list) maps.push_back(std::any_cast<const ParameterMap&>(e));
            return maps;
        }
        if (all<std::string>(list)) {
            std::vector<std::string> texts;
            for (const std::any& e : list) texts.push_back(std::any_cast<const std::string&>(e));
            return texts;
        }
        if (all<std::vector<std::string>>(list)) {
            std::vector<std::pair<std::string, std::string>> pairs;
            for (const std::any& e : list) {
                const auto& pair = std::any_cast<const std::vector<std::string>&>(e);
                if (pair.size() != 2) return list;
                pairs.emplace_back(pair[0], pair[1]);
            }
            return pairs;
        }
        return list;
    }

    const std::string& m_text;
    size_t m_pos = 0;
};

bool fromRoot(const ParameterMap& root, PanelFile& panel, std::string& error)
{
    const auto descriptors = root.find("descriptors");
    if (descriptors == root.end()) {
        error = "no \"descriptors\" list";
        return false;
    }
    const nk::ParameterMapVector list(descriptors->second);
    panel.descriptors.clear();
    for (int i = 0; i < list.size(); ++i) panel.descriptors.push_back(list[i]);
    panel.parameters.clear();
    // Parameters are reset to the descriptors' defaults first and the given entries then overwrite
    // them by key, so a file need only list changed values; a key no descriptor names is still
    // copied.
    nk::makeDefault(panel.parameters, nk::ParameterMapVector(panel.descriptors), false, true);
    ParameterMap given;
    if (nk::get_param("parameters", root, given))
        for (const auto& entry : given) panel.parameters[entry.first] = entry.second;
    return true;
}

}  // namespace

bool parsePanelText(const std::string& text, PanelFile& panel, std::string& error)
{
    std::any document;
    // The temporary reader lives until the end of this statement, so its reference to text stays
    // valid for the whole parse.
    if (!TextReader(text).document(document, error)) return false;
    // A top-level value that is not a map is rejected here, including one that special turned into
    // a colour or a size.
    const ParameterMap* root = std::any_cast<ParameterMap>(&document);
    if (!root) {
        error = "the document is not an object";
        return false;
    }
    return fromRoot(*root, panel, error);
}

bool readPanelFile(const std::string& path, PanelFile& panel, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string content = bytes.str();
    // The form is chosen by the first non-blank byte: '{' or '#' means text; anything else,
    // including an empty or all-blank file, goes to the binary reader.
    const size_t first = content.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (content[first] == '{' || content[first] == '#'))
        return parsePanelText(content, panel, error);
    ParameterMap root;
    try {
        std::istringstream stream(content);
        iface::read(stream, root);
    } catch (const std::exception& e) {
        // The binary reader reports failures as exceptions; the message is prefixed with the path,
        // since it has no line number.
        error = path + ": " + e.what();
        return false;
    }
    return fromRoot(root, panel, error);
}

}  // namespace panel_viewer
