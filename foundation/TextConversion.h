#pragma once

#include <string>

// Conversions between UTF-8 text (maps, files, Ruby) and wide text (the user
// interface). The UTF-8 conversions are strict: input that can't be converted
// as a whole gives an empty result.

namespace nk {

void WStringToUTF8(const wchar_t* text, std::string& out);
void WStringToUTF8(const std::wstring& text, std::string& out);
void stdStringToUTF8(const std::wstring& text, std::string& out);

void UTF8ToWString(const char* text, std::wstring& out);
void UTF8ToWString(const std::string& text, std::wstring& out);
void UTF8ToStdString(const char* text, std::wstring& out);
void UTF8ToStdString(std::string text, std::wstring& out);
std::wstring UTF8ToString(const char* text);

std::wstring toStdString(const wchar_t* text);
void stdStringToUnicode(const std::wstring& text, std::wstring& out);

// Conversions through the multibyte encoding; here that is UTF-8, with
// characters that can't be converted dropped rather than failing the whole.
std::wstring toStdString(const char* text);
void unicodeToMultiByte(const std::wstring& text, std::string& out);
void stdStringToMultiByte(const std::wstring& text, std::string& out);
void multiByteToUnicode(const std::string& text, std::wstring& out);

// The first `characters` characters of UTF-8 text followed by "…" when
// there is more, cut between characters: names from data (a layer's, a
// preset's) are shown so, whatever their length.
std::string textExcerpt(const std::string& utf8, size_t characters = 80);

}  // namespace nk
