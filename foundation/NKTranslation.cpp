/*
 * Forwards wide and narrow keys to two static helpers, one per character type, each with its own
 * translator.
 */
#include "foundation/NKTranslation.h"

namespace nk {

// Separate helpers mean setTranslator affects only wide keys and setTranslatorC only narrow ones.
TranslationHelper<wchar_t> Translation::m_helper;
TranslationHelper<char> Translation::m_helperC;

const std::wstring& Translation::getTranslation(const wchar_t* key) {
    return m_helper.getTranslation(key);
}

const std::wstring& Translation::getTranslation(const char* key) {
    return m_helperC.getTranslation(key);
}

void Translation::setTranslator(const TranslationHelper<wchar_t>::Translator& translator) {
    m_helper.setTranslator(translator);
}

void Translation::setTranslatorC(const TranslationHelper<char>::Translator& translator) {
    m_helperC.setTranslator(translator);
}

}  // namespace nk
