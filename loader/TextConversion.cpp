/*
 * Each conversion takes two calls. The first asks the Win32 function for the output length, and
 * the second writes into a string of exactly that size.
 */
#include "TextConversion.h"

#include <windows.h>

std::wstring utf8ToUtf16(const std::string& text)
{
    // Empty input returns at once, since these functions treat a zero length as an error.
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &result[0], length);
    return result;
}

std::string utf16ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &result[0], length, nullptr, nullptr);
    return result;
}
