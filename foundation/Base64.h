#pragma once

#include <stdexcept>
#include <string>

namespace nk {
namespace security {

// Thrown for text that is not Base64 (a character outside the alphabet, or a
// last character that can't complete a byte).
class base64_error : public std::runtime_error {
public:
    base64_error() : std::runtime_error("attempt to decode a value not in base64 char set") {}
};

// Standard alphabet with "=" padding, no line breaks.
std::string stringToBase64(const std::string& bytes);
// "=" counts as zero bits; trailing NUL bytes of the result are removed.
std::string base64ToString(const std::string& text);

}  // namespace security
}  // namespace nk
