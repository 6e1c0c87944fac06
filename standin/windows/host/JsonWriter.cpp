/*
 * Converts UTF-16 text to UTF-8 with two WideCharToMultiByte calls, the first only sizing the
 * buffer, and then escapes it into a JSON string. Arrays and objects are built by joined from
 * values their callers have already written.
 */
#include "JsonWriter.h"

#include <windows.h>

#include <cstdio>

namespace {

std::string toUtf8(const std::wstring& text)
{
    // The sizing call is not made for empty text; an empty result is returned directly.
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    std::string result(WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &result[0], static_cast<int>(result.size()), nullptr,
                        nullptr);
    return result;
}

template <typename Items, typename Write>
std::string joined(char open, const Items& items, char close, Write write)
{
    std::string out(1, open);
    for (const auto& item : items) {
        // Anything past the opening bracket means an item is already in, so every item but the
        // first gets a leading comma.
        if (out.size() > 1)
            out += ',';
        out += write(item);
    }
    return out + close;
}

}

std::string jsonString(const std::wstring& text)
{
    std::string out = "\"";
    for (char c : toUtf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string jsonArray(const std::vector<std::string>& items)
{
    return joined('[', items, ']', [](const std::string& item) { return item; });
}

std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members)
{
    return joined('{', members, '}', [](const std::pair<std::string, std::string>& member) {
        // The key goes between quotes as it stands, unescaped, so callers pass plain keys.
        return "\"" + member.first + "\":" + member.second;
    });
}
