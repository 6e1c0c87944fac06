// Decodes arbitrary text as Base64, and checks that encoding then decoding
// gives the bytes back (less trailing NULs, which decoding removes).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::string decoded = nk::security::base64ToString(text);
        if (!decoded.empty() && decoded.back() == '\0') std::abort();
    } catch (const nk::security::base64_error&) {
    }

    std::string expected = text;
    while (!expected.empty() && expected.back() == '\0') expected.pop_back();
    const std::string encoded = nk::security::stringToBase64(text);
    if (encoded.size() % 4 != 0) std::abort();
    if (nk::security::base64ToString(encoded) != expected) std::abort();
    return 0;
}
