/*
 * Converts bytes to Base64 text and back through one alphabet table and its reverse lookup.
 * Encoding packs each three bytes into a 24-bit value and emits four 6-bit indices, padding a
 * short tail with "=". Decoding feeds 6-bit values into a small bit buffer and emits a byte
 * whenever eight bits have built up.
 */
#include "foundation/Base64.h"

namespace nk {
namespace security {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The reverse of kAlphabet. "=" yields 0, so padding decodes to zero bits; the zero bytes they
// make are trimmed at the end.
int sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 0;
    return -1;
}

}  // namespace

std::string stringToBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One leftover byte gives two characters plus "==", two give three plus "=". For example "M"
    // (0x4D) becomes v = 0x4D0000, indices 19 and 16, so "TQ==".
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string base64ToString(const std::string& text) {
    std::string out;
    if (text.empty()) return out;
    if (text.size() % 4 == 1) {
        // The last character can't complete a byte; still report a bad
        // character first, as a reader going left to right would.
        for (char c : text)
            if (sextet(static_cast<unsigned char>(c)) < 0) throw base64_error();
        throw base64_error();
    }
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int v = sextet(static_cast<unsigned char>(c));
        if (v < 0) throw base64_error();
        // Fourteen bits are enough, because at most 6 unread bits remain before 6 more arrive.
        // Tracing "TQ==": after T and Q, buffer = 1232 and bits = 12, giving byte 1232 >> 4 = 77
        // ('M'). Each "=" then adds one zero byte.
        buffer = ((buffer << 6) | static_cast<unsigned>(v)) & 0x3FFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

}  // namespace security
}  // namespace nk
