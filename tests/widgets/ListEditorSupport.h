#pragma once
// Real clicks on the list editors' rows and buttons.

#include <wx/listctrl.h>

#include "support/WxTestSupport.h"

namespace widgets_test {

// Clicks a row of the list and waits until it is selected.
inline bool clickRow(wxListCtrl* list, long row)
{
    wxRect rect;
    if (!list->GetItemRect(row, rect)) return false;
    if (!inkwave_test::clickAt(list, wxPoint(rect.x + 20, rect.y + rect.height / 2))) return false;
    // xdotool's synchronous move waits long for a pointer already there.
    inkwave_test::xdotool("mousemove 0 0");
    return inkwave_test::pumpUntil([&] { return list->GetItemState(row, wxLIST_STATE_SELECTED) != 0; });
}

// Clicks a button; answers whether `count` changed. A change that is
// expected is waited for (the time is a watchdog against a hang); where none
// is, the editor is given a short while to make one (a loaded machine can only
// let a wrong change through unseen, never fail a right editor).
inline bool clickAndHear(wxWindow* button, const int& count, bool expectChange = true)
{
    const int before = count;
    if (!inkwave_test::clickAt(button)) return false;
    inkwave_test::xdotool("mousemove 0 0");
    if (expectChange) return inkwave_test::pumpUntil([&] { return count != before; });
    inkwave_test::pumpFor(400);  // a pause before the check that nothing changed
    return count != before;
}

inline long selectedRow(wxListCtrl* list) { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

}  // namespace widgets_test
