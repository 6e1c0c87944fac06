#include "editor/ScrollBarSlot.h"

#include <wx/colour.h>
#include <wx/scrolwin.h>

namespace inkwave {

// PLACEHOLDER: the widget library's VornScrollBar takes this place once it is
// built; until then the target's native bar does the scrolling.
wxWindow* createVerticalScrollBar(wxWindow*, wxScrolledWindow*) { return nullptr; }

void colourScrollBar(wxWindow* bar, const wxColour& background, const wxColour&, const wxColour&)
{
    if (bar) bar->SetBackgroundColour(background);
}

}  // namespace inkwave
