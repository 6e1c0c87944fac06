#pragma once

#include <string>

#include "foundation/TranslationHelper.h"

namespace nk {

// The foundation library's own display texts (unit labels, month names) come
// from here: a translator the host program may install, no catalog of our own.
class Translation {
public:
    static const std::wstring& getTranslation(const wchar_t* key);
    static const std::wstring& getTranslation(const char* key);
    // An empty function removes the translator.
    static void setTranslator(const TranslationHelper<wchar_t>::Translator& translator);
    static void setTranslatorC(const TranslationHelper<char>::Translator& translator);

    static TranslationHelper<wchar_t> m_helper;
    static TranslationHelper<char> m_helperC;
};

}  // namespace nk
