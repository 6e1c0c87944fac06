/*
 * Converts between wide strings and UTF-8 by hand, one code point at a time, stopping at the first
 * NUL; a null pointer gives an empty result. The public functions differ only in strictness: the
 * UTF-8 ones fail as a whole and leave the output empty, while the multibyte ones drop bad
 * characters and keep the rest.
 */
#include "foundation/TextConversion.h"

#include <cstring>
#include <cwchar>
#include <type_traits>

namespace nk {
namespace {

// Values D800..DFFF are halves of UTF-16 pairs, not characters, so they are refused like anything
// above 10FFFF.
bool isValidCodePoint(unsigned long c) {
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// The value picks the length: one byte below 0x80, two below 0x800, three below 0x10000, else
// four. For example, U+00E9 gives 0xC3 0xA9, that is 0xC0|3 and 0x80|0x29.
void appendUTF8(unsigned long c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Encodes up to the first NUL. With `strict`, an invalid character fails the
// whole conversion; otherwise it is dropped.
bool encode(const wchar_t* text, std::string& out, bool strict) {
    out.clear();
    if (!text) return true;
    for (const wchar_t* p = text; *p; ++p) {
        // Going through the unsigned type keeps a signed wchar_t from sign-extending; each unit is
        // taken as a whole code point, so a lone surrogate unit counts as invalid.
        const unsigned long c = static_cast<unsigned long>(static_cast<std::make_unsigned<wchar_t>::type>(*p));
        if (!isValidCodePoint(c)) {
            if (strict) {
                out.clear();
                return false;
            }
            continue;
        }
        appendUTF8(c, out);
    }
    return true;
}

// Decodes up to the first NUL, rejecting overlong forms, surrogates and code
// points above U+10FFFF.
bool decode(const char* text, std::wstring& out, bool strict) {
    out.clear();
    if (!text) return true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char b = *p;
        unsigned long c = 0;
        int extra = 0;
        unsigned long min = 0;
        // The lead byte fixes the length and the smallest value that length may carry; a stray
        // continuation byte or 0xF8 and above sets extra to -1 and fails.
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F; extra = 1; min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F; extra = 2; min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07; extra = 3; min = 0x10000;
        } else {
            extra = -1;
        }
        bool ok = extra >= 0;
        int used = 1;
        for (int i = 1; ok && i <= extra; ++i) {
            // A NUL inside a sequence fails this test, so the loop never reads past the
            // terminator.
            const unsigned char n = p[i];
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (n & 0x3F);
            ++used;
        }
        // An overlong form decodes below its length's minimum: 0xC0 0x80 gives 0, which is under
        // 0x80, so it is refused.
        if (ok && (c < min || !isValidCodePoint(c))) ok = false;
        if (!ok) {
            if (strict) {
                out.clear();
                return false;
            }
            // Skips the lead byte and the continuation bytes already accepted; the byte that broke
            // the sequence is read again as a new lead.
            p += used;
            continue;
        }
        out += static_cast<wchar_t>(c);
        p += used;
    }
    return true;
}

}  // namespace

void WStringToUTF8(const wchar_t* text, std::string& out) { encode(text, out, true); }
void WStringToUTF8(const std::wstring& text, std::string& out) { encode(text.c_str(), out, true); }
void stdStringToUTF8(const std::wstring& text, std::string& out) { encode(text.c_str(), out, true); }

void UTF8ToWString(const char* text, std::wstring& out) { decode(text, out, true); }
void UTF8ToWString(const std::string& text, std::wstring& out) { decode(text.c_str(), out, true); }
void UTF8ToStdString(const char* text, std::wstring& out) { decode(text, out, true); }
void UTF8ToStdString(std::string text, std::wstring& out) { decode(text.c_str(), out, true); }

std::wstring UTF8ToString(const char* text) {
    std::wstring out;
    decode(text, out, true);
    return out;
}

std::wstring toStdString(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

void stdStringToUnicode(const std::wstring& text, std::wstring& out) { out = text; }

std::wstring toStdString(const char* text) {
    std::wstring out;
    decode(text, out, false);
    return out;
}

void unicodeToMultiByte(const std::wstring& text, std::string& out) { encode(text.c_str(), out, false); }
void stdStringToMultiByte(const std::wstring& text, std::string& out) { encode(text.c_str(), out, false); }
void multiByteToUnicode(const std::string& text, std::wstring& out) { decode(text.c_str(), out, false); }

std::string textExcerpt(const std::string& utf8, size_t characters)
{
    // Characters are counted by lead bytes. With 2 characters, "héllo" stops at byte 3, after h
    // and the two bytes of é, and gives "hé" plus the ellipsis.
    size_t at = 0, count = 0;
    while (at < utf8.size() && count < characters) {
        ++at;
        // Continuation bytes belong to the character before them.
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
        ++count;
    }
    // Text that fits within the limit comes back unchanged, with no ellipsis.
    if (at >= utf8.size()) return utf8;
    return utf8.substr(0, at) + "\xE2\x80\xA6";  // …
}

}  // namespace nk
