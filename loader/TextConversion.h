#pragma once
// UTF-8 <-> UTF-16 through the Win32 code-page functions.

#include <string>

std::wstring utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::wstring& text);
