// Modal dialogs in the editor tests: answered by wxTEST_DIALOG, or driven
// from inside their own event loop.
#pragma once

#include <functional>
#include <string>

#include <wx/testing.h>

namespace VornholtWidgets {
class VornParamsPanel;
}

namespace editor_test {

// Types `text` into the panel's field of `bind` and presses Enter, as a user
// would; false when the bind has no text field.
bool typeIntoPanel(VornholtWidgets::VornParamsPanel* panel, const std::string& bind, const wxString& text);

// Runs `action` inside the next modal loop (a timer queued before ShowModal).
void whenModal(std::function<void()> action);

// Answers a modal dialog of type T in wxTEST_DIALOG: runs `act` on it (to
// set its controls) and makes ShowModal return `id`.
template <class T>
class Answer : public wxExpectModalBase<T, Answer<T>>
{
public:
    explicit Answer(int id, std::function<void(T*)> act = nullptr) : m_id(id), m_act(std::move(act)) {}

protected:
    int OnInvoked(T* dialog) const override
    {
        if (m_act) m_act(dialog);
        return m_id;
    }

private:
    int m_id;
    std::function<void(T*)> m_act;
};

}  // namespace editor_test
