/*
 * Gives each panel test a VornParamsPanel that fills a test frame through a vertical sizer and is
 * styled as in the editor window, plus helpers to look up an editor by bind and to read a stored
 * value by bind. The fixture's change callback counts every notification and keeps the whole
 * parameter map from the latest one in m_lastWhole. Tests call setDescriptors first, then
 * showPanel to size and show the frame, and may replace the callback with their own recorder.
 */
#pragma once
// A parameter panel as the editor window makes it, in a test frame, with a
// recorder of the change callback.

#include <any>
#include <string>
#include <vector>

#include <wx/sizer.h>

#include "support/WxTestSupport.h"
#include "widgets/params/VornParamsPanel.h"

namespace widgets_test {

class PanelTest : public inkwave_test::WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        // When the base fixture skips the test, no panel is made and m_panel stays null.
        if (IsSkipped()) return;
        m_panel = new VornholtWidgets::VornParamsPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                       wxTAB_TRAVERSAL, 15, 0, 0, 2, 5, "VornParamsPanel",
                                                       editorWindowStyle());
        m_panel->m_paramsChangedCallback = [this] {
            ++m_notifications;
            // getParameters(false) is the whole map, unlike getParameters(true), which the tests
            // use to see only the changed binds.
            m_lastWhole = m_panel->getParameters(false);
        };
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_panel, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
    }

    static VornholtWidgets::ParamDescriptorGUIStyle editorWindowStyle()
    {
        VornholtWidgets::ParamDescriptorGUIStyle style;
        style.m_iBorder = 5;
        style.m_iNotebookBorder = 5;
        style.m_bCenterHorizontal = style.m_bCenterVertical = style.m_bFixedWidthTabs =
            style.m_bResetMapOnTypeChange = true;
        return style;
    }

    // Shows the frame sized to the panel (at least `minWidth` wide).
    void showPanel(int minWidth = 360)
    {
        // Layout comes first so that GetBestSize reflects the current editors. The frame gets 20
        // pixels of margin each way and is at least minWidth wide.
        m_frame->Layout();
        const wxSize best = m_panel->GetBestSize();
        showFrame(wxSize(std::max(minWidth, best.x + 20), best.y + 20));
    }

    template <class T>
    T editor(const std::string& bind) const
    {
        // Returns null both when no editor has the bind and when the editor has another type,
        // since dynamic_cast of a null pointer yields null.
        return dynamic_cast<T>(m_panel->getEditor(bind).get());
    }

    template <class T>
    T value(const std::string& bind) const
    {
        const ParameterMap& whole = m_panel->getParameters(false);
        const auto it = whole.find(bind);
        if (it == whole.end()) return T();
        // The pointer form of std::any_cast gives null on a type mismatch, so a value stored as
        // another type reads as a default T instead of throwing. For example, value<std::wstring>
        // on a narrow string reads empty.
        const T* v = std::any_cast<T>(&it->second);
        return v ? *v : T();
    }

    VornholtWidgets::VornParamsPanel* m_panel = nullptr;
    // Counts every callback call, including calls from callbacks that tests install themselves.
    int m_notifications = 0;
    ParameterMap m_lastWhole;
};

}  // namespace widgets_test
