#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nk {

// Hands out translations of fixed keys through a ring of 64 result strings,
// so that a returned reference stays valid for the next 63 calls.
template <class T>
class TranslationHelper {
public:
    typedef std::function<void(const T*, std::wstring&)> Translator;

    static constexpr int kSlots = 64;

    void setTranslator(const Translator& translator) { m_translator = translator; }

    // Without a translator the slot comes back as it is, which is empty
    // unless a translator wrote to it earlier.
    const std::wstring& getTranslation(const T* key) {
        if (m_results.empty()) m_results.resize(kSlots);
        m_iIndex = m_iIndex + 1 < static_cast<int>(m_results.size()) ? m_iIndex + 1 : 0;
        std::wstring& slot = m_results[static_cast<size_t>(m_iIndex)];
        if (m_translator) m_translator(key, slot);
        return slot;
    }

private:
    Translator m_translator;
    std::vector<std::wstring> m_results;
    int m_iIndex = -1;
};

}  // namespace nk
