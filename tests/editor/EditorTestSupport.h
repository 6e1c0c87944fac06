// Modal dialogs in the editor tests: answered by wxTEST_DIALOG, or driven
// from inside their own event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "engine/HostApp.h"

namespace VornholtWidgets {
class VornParamsPanel;
}

namespace inkwave {
class LayerProcessor;
class LayerStack;
class LayerStackFrame;
}

namespace editor_test {

// A host with settings and a documents folder of its own, counting redraws.
class FrameHost : public inkwave::HostApp
{
public:
    ParameterMap* settings() override { return &m_settings; }
    std::string documentsFolder() override { return m_documents; }
    void redraw() override { ++m_redraws; }

    ParameterMap m_settings;
    std::string m_documents;
    int m_redraws = 0;
};

// The editor window on a FrameHost of its own, with an empty stack and a
// processor, made anew for each test; skipped without a display.
class EditorFrameTest : public testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The stack attached and the window on the screen with the focus; at the
    // screen's top left when `atOrigin` (all of it in a screenshot).
    void show(bool atOrigin = false);

    std::shared_ptr<FrameHost> m_host;
    std::shared_ptr<inkwave::LayerStack> m_stack;
    std::shared_ptr<inkwave::LayerProcessor> m_processor;
    inkwave::LayerStackFrame* m_frame = nullptr;
};

// Types `text` into the panel's field of `bind` and presses Enter, as a user
// would; false when the bind has no text field.
bool typeIntoPanel(VornholtWidgets::VornParamsPanel* panel, const std::string& bind, const wxString& text);

// Runs `action` inside the next modal loop (a timer queued before ShowModal).
void whenModal(std::function<void()> action);

// Runs `action` once, when a check every 30 ms finds `found` answering
// something, inside whatever modal loop runs then (a dialog opened by a real
// click shows only once the click is handled).
template <class Found>
class WhenFound : public wxTimer
{
public:
    WhenFound(std::function<Found()> find, std::function<void(Found)> action)
        : m_find(std::move(find)), m_action(std::move(action))
    {
        Start(30);
    }
    bool done() const { return m_done; }

    void Notify() override
    {
        const Found found = m_find();
        if (!found) return;
        Stop();
        m_done = true;
        m_action(found);
    }

private:
    std::function<Found()> m_find;
    std::function<void(Found)> m_action;
    bool m_done = false;
};

// A wx dialog of type T once it is on the screen.
template <class T>
class WhenShown : public WhenFound<T*>
{
public:
    explicit WhenShown(std::function<void(T*)> action)
        : WhenFound<T*>(
              [] {
                  for (wxWindow* w : wxTopLevelWindows) {
                      T* dialog = dynamic_cast<T*>(w);
                      if (dialog && dialog->IsShownOnScreen()) return dialog;
                  }
                  return static_cast<T*>(nullptr);
              },
              std::move(action))
    {
    }
};

// A dialog that GTK shows itself (a message box), by its title: the action
// gets its X window.
class WhenNativeShown : public WhenFound<unsigned long>
{
public:
    WhenNativeShown(const std::string& title, std::function<void(unsigned long)> action);
};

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
