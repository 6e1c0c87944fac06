#include "EditorTestSupport.h"

#include <wx/app.h>
#include <wx/timer.h>

namespace editor_test {

void whenModal(std::function<void()> action)
{
    // A one-shot timer fires inside the dialog's own event loop.
    struct OneShot : wxTimer
    {
        explicit OneShot(std::function<void()> a) : m_action(std::move(a)) {}
        void Notify() override
        {
            std::function<void()> action = std::move(m_action);
            wxTheApp->CallAfter([this] { delete this; });
            if (action) action();
        }
        std::function<void()> m_action;
    };
    (new OneShot(std::move(action)))->StartOnce(50);
}

}  // namespace editor_test
