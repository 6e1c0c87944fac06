/*
 * Escapes text for addresses. url_encode lets wxURI parse and rebuild the whole address. When
 * parsing fails, it falls back to percent_encode, which escapes every byte outside the unreserved
 * set.
 */
#include "host/url_encode.h"

#include <wx/uri.h>

std::string url_encode(const std::string& url)
{
    wxURI uri;
    if (!uri.Create(wxString::FromUTF8(url.c_str(), url.size())))
        return percent_encode(url);
    return std::string(uri.BuildURI().utf8_str());
}

std::string percent_encode(const std::string& value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble, then low nibble: a space (0x20) becomes "%20" and byte 0xC3 becomes
            // "%C3".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
