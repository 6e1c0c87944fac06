#pragma once
// A read-only table whose columns share the whole width: on every size change
// each column gets a part of the width in proportion to its content's width,
// the last one what remains.

#include <vector>

#include <wx/grid.h>

namespace VornholtWidgets {

class PLXFlexGrid : public wxGrid {
public:
    explicit PLXFlexGrid(wxWindow* parent);
    ~PLXFlexGrid() override;

private:
    void OnSize(wxSizeEvent& event);

    bool m_bSizing = false;
};

// The column widths for `available` pixels from the content widths (each at
// least its minimal width and 1); the last column takes the rest; no column
// gets less than `minimalAcceptable`. Empty when the content widths sum to 0.
std::vector<int> flexColumnWidths(const std::vector<int>& contentWidths, const std::vector<int>& minimalWidths,
                                  int available, int minimalAcceptable);

}  // namespace VornholtWidgets
