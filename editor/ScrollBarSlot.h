// The slim vertical scroll bar that follows a scrolled window, shared by the
// editor window and the preset browser.
#pragma once

class wxColour;
class wxScrolledWindow;
class wxWindow;

namespace inkwave {

// Null while the custom scroll bar is not available: the target then keeps
// its own native bar.
wxWindow* createVerticalScrollBar(wxWindow* parent, wxScrolledWindow* target);

// Colours of the bar (background, thumb, track); nothing for a null bar.
void colourScrollBar(wxWindow* bar, const wxColour& background, const wxColour& thumb, const wxColour& track);

}  // namespace inkwave
