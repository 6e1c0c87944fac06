/*
 * On each size event the grid first auto-sizes its columns to their content, then hands those
 * widths and each column's minimal width to flexColumnWidths and applies the result. m_bSizing
 * blocks the nested size events that SetColSize can raise.
 */
#include "widgets/params/PLXFlexGrid.h"

#include <algorithm>

namespace VornholtWidgets {

PLXFlexGrid::PLXFlexGrid(wxWindow* parent)
    : wxGrid(parent, -1, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid")
{
    Bind(wxEVT_SIZE, &PLXFlexGrid::OnSize, this);
}

PLXFlexGrid::~PLXFlexGrid() = default;

std::vector<int> flexColumnWidths(const std::vector<int>& contentWidths, const std::vector<int>& minimalWidths,
                                  int available, int minimalAcceptable)
{
    long sum = 0;
    for (int w : contentWidths) sum += w;
    std::vector<int> widths;
    // Example: contents {100, 300}, no minimums and 800 pixels available give a sum of 400. Column
    // 0 gets 100 / 400 * 800 = 200, and the last column gets the remaining 600.
    if (contentWidths.empty() || sum <= 0) return widths;
    int remaining = available;
    for (size_t j = 0; j < contentWidths.size(); ++j) {
        const int minimal = j < minimalWidths.size() ? minimalWidths[j] : 0;
        const int w = std::max(1, std::max(contentWidths[j], minimal));
        int width = j + 1 == contentWidths.size()
                        ? remaining
                        : static_cast<int>(static_cast<float>(w) / static_cast<float>(sum) * available);
        width = std::max(width, minimalAcceptable);
        widths.push_back(width);
        remaining -= width;
    }
    return widths;
}

void PLXFlexGrid::OnSize(wxSizeEvent& event)
{
    // Skip lets wxGrid's own size handling run as well.
    event.Skip();
    // Setting column widths may size the window again.
    if (m_bSizing) return;
    m_bSizing = true;
    AutoSizeColumns(true);
    std::vector<int> content, minimal;
    for (int j = 0; j < GetNumberCols(); ++j) {
        content.push_back(GetColSize(j));
        minimal.push_back(GetColMinimalWidth(j));
    }
    // The columns share the width beside the row labels, measured from the current size or the
    // minimum size, whichever is wider.
    const int available = std::max(GetSize().x, GetMinSize().x) - GetRowLabelSize();
    const std::vector<int> widths = flexColumnWidths(content, minimal, available, GetColMinimalAcceptableWidth());
    for (size_t j = 0; j < widths.size(); ++j) SetColSize(static_cast<int>(j), widths[j]);
    m_bSizing = false;
}

}  // namespace VornholtWidgets
