/*
 * Wraps the active model's Ruby `pages` collection. getSelectedPage finds the selected scene's
 * position by object identity, and selectPage turns a scene index into its slide-show time through
 * getPageTime before calling selectPagesTime. selectPagesTime schedules a small Ruby script on a
 * host timer, so nothing changes until the current host callback has returned.
 */
#include "host/PagesUtil.h"

#include <wx/string.h>

#include "host/ruby_util.h"

namespace inkwave {

// 0 stands for nil and for an unreadable count alike, so callers treat both as "no scenes".
long long pageCount(unsigned long pages)
{
    long long n = 0;
    if (rb_is_nil(pages) || !rb_to_long_long(rb_pcall(pages, "count"), n)) return 0;
    return n;
}

unsigned long activePages()
{
    const unsigned long model = getActiveModel();
    if (rb_is_nil(model)) return rb_nil_value;
    return rb_pcall(model, "pages");
}

int getSelectedPage()
{
    const unsigned long pages = activePages();
    if (rb_is_nil(pages)) return -1;
    const unsigned long selected = rb_pcall(pages, "selected_page");
    if (rb_is_nil(selected)) return -1;
    const long long n = pageCount(pages);
    // The page at each index is compared with the selected page object; -1 when the selected page
    // is nil or not found.
    for (long long i = 0; i < n; ++i) {
        // Identity of the Ruby objects, not ==.
        if (rb_pcall(pages, "[]", rb_int(i)) == selected) return static_cast<int>(i);
    }
    return -1;
}

bool selectPagesTime(float time)
{
    if (pageCount(activePages()) == 0) return false;
    // The time is formatted with four decimals, so 2.5 becomes "2.5000" in the script.
    const wxString t = wxString::Format("%.4f", static_cast<double>(time));
    // The non-repeating timer of 0.0 s runs the block after the current Ruby callback returns; it
    // shows the frame at that time, then invalidates the view so it is redrawn.
    std::string script =
        "UI.start_timer(0.0, false) {\n \t\t\t\t\t\t\tmodel = Sketchup.active_model\n "
        "\t\t\t\t\t\t\tpages = model.pages\n \t\t\t\t\t\t\tpages.show_frame_at ";
    script += t.ToStdString();
    script += "\n \t\t\t\t\t\t\tmodel.active_view.invalidate \n \t\t\t\t\t\t\t}\n";
    rb_eval_protected(script);
    return true;
}

bool selectPage(int index)
{
    const long long n = pageCount(activePages());
    // The time used includes the scene's own delay (true). An index at or past the count gives
    // false without running any script.
    if (n != 0 && index < n) return selectPagesTime(getPageTime(index, true));
    return false;
}

}  // namespace inkwave
