/*
 * Draws a chart of curves, axis legends, marked values and a legend box, and lets the pointer read
 * values off it, open an enlarged dialog or export the curves as CSV. render lays the chart out
 * through precompute and can draw onto any DC; OnPaint calls it and keeps the plot rectangle,
 * offset and scale it produced. OnMouseMotion needs that stored mapping to turn a pointer x into a
 * data x, so it samples nothing until m_bPainted says one paint has happened. The expand arrow and
 * Export button are drawn and answer clicks only while m_bShowTools is set.
 */
#include "widgets/controls/PlotDescriptorGUIControl.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <locale>
#include <sstream>

#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "engine/HostApp.h"
#include "foundation/AtomicFileWriter.h"
#include "foundation/UnitsManager.h"
#include "widgets/controls/PlotDescriptorGUIExpandedDlg.h"
#include "widgets/dialogs/ErrorBox.h"

namespace VornholtWidgets {

namespace {

wxFont chartFont(int fontHeight)
{
    return wxFont(wxFontInfo(fontHeight).Family(wxFONTFAMILY_SWISS));
}

// Maps 0..1 to 0..255 and rounds halves up: 0.5 gives 127.5, its floor is 127, the fraction is
// 0.5, so the result is 128. Values at or below 0 give 0 and values at or above 1 give 255.
unsigned char channel(float value)
{
    const float v = value * 255.0f;
    // Written as !(v > 0) because every comparison with NaN is false, so NaN falls into this
    // branch.
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    float whole = std::floor(v);
    if (v - whole >= 0.5f) whole += 1.0f;
    return static_cast<unsigned char>(whole);
}

// One CSV cell: always quoted, with quotes inside doubled, so that commas,
// quotes and line breaks in a text stay inside their cell.
void writeCell(std::ostream& out, const std::string& text)
{
    out << '"';
    for (char c : text) {
        // Doubling the quote turns the text a"b into the cell "a""b".
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

std::string numberText(float value)
{
    std::ostringstream s;
    // The classic locale keeps the decimal point a dot and adds no digit grouping, whatever the
    // global locale is, so 1.5 is never written as 1,5.
    s.imbue(std::locale::classic());
    s << value;
    return s.str();
}

}  // namespace

PlotDescriptorGUIControl::PlotDescriptorGUIControl(wxWindow* parent, int id, const wxPoint& position,
                                                   const wxSize& size, long style, const wxString& name)
    : wxWindow(parent, id, position, size, style, name), m_bShowTools(false), m_bPainted(false)
{
    // The paint handler fills the whole client area itself, so no separate background erase runs
    // before it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PlotDescriptorGUIControl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PlotDescriptorGUIControl::OnMouseLeftDown, this);
    Bind(wxEVT_MOTION, &PlotDescriptorGUIControl::OnMouseMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &PlotDescriptorGUIControl::OnMouseLeave, this);
}

PlotDescriptorGUIControl::~PlotDescriptorGUIControl()
{
    Unbind(wxEVT_PAINT, &PlotDescriptorGUIControl::OnPaint, this);
    Unbind(wxEVT_LEFT_DOWN, &PlotDescriptorGUIControl::OnMouseLeftDown, this);
    Unbind(wxEVT_MOTION, &PlotDescriptorGUIControl::OnMouseMotion, this);
    Unbind(wxEVT_LEAVE_WINDOW, &PlotDescriptorGUIControl::OnMouseLeave, this);
}

// Hover results belong to the old input's curves and are dropped so the next paint does not draw
// them; the stored mapping stays until that paint replaces it.
void PlotDescriptorGUIControl::setInput(PlotInputPtr input)
{
    m_input = input;
    m_hoverValues.clear();
    m_hoverPoints.clear();
}

// Alpha is always opaque; the fourth component of the vector is ignored.
wxColour PlotDescriptorGUIControl::toColour(const nk::math::vec4<float>& color)
{
    return wxColour(channel(color.x), channel(color.y), channel(color.z), 255);
}

// Everything is placed by precompute, which measures text with this DC; the drawing below only
// reads its results. When out is given, it receives a copy of that layout so the caller can map
// pointer positions later.
void PlotDescriptorGUIControl::render(wxDC* dc, const wxRect& rect, PlotInputPtr input,
                                      std::shared_ptr<nk::UnitsManager> units, PlotPrecomputationPtr out)
{
    dc->SetBrush(*wxWHITE_BRUSH);
    dc->DrawRectangle(rect);
    // The font must be set before precompute measures text through this DC, or the layout would
    // use the wrong sizes.
    dc->SetFont(chartFont(input->m_iFontHeight));
    dc->SetTextForeground(*wxBLACK);

    PlotDescriptorGUIControlPrecomputation pre;
    using namespace std::placeholders;
    precompute(input, units, rect, std::bind(&PlotDescriptorGUIControl::getTextExtent, dc, _1, _2, _3), false, pre,
               1.0);
    if (out) *out = pre;
    const wxRect& plot = pre.m_plotRect;

    dc->SetPen(*wxBLACK_PEN);
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    dc->DrawRectangle(pre.m_rect);
    if (!input->m_title.empty()) {
        int w = 0, h = 0;
        getTextExtent(dc, input->m_title, w, h);
        // Centres the title on rect: with rect.x 0, width 400 and a title 100 wide, it starts at x
        // 150.
        dc->DrawText(input->m_title, rect.x - w / 2 + rect.width / 2, pre.m_iTitleY);
    }

    // Clipping two pixels beyond the plot keeps lines lying on its border visible while cutting
    // off anything further out.
    dc->SetClippingRegion(wxRect(plot).Inflate(2));
    if (pre.m_bHasData) {
        for (std::size_t i = 0; i < input->m_axisLegends.size(); ++i) {
            const wxColour colour = toColour(input->m_axisLegends[i].m_color);
            dc->SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
            dc->SetTextForeground(colour);
            // m_axisLines holds two points per axis legend, the start at 2i and the end at 2i + 1.
            dc->DrawLine(pre.m_axisLines[2 * i], pre.m_axisLines[2 * i + 1]);
            if (pre.m_axisVisible[i])
                dc->DrawText(input->m_axisLegends[i].getValue(units), pre.m_axisLines[2 * i].x,
                             pre.m_axisTextPositions[i]);
        }
        dc->SetTextForeground(*wxBLACK);
        dc->SetPen(*wxBLACK_PEN);
        // Pixel row counted up from the plot bottom: with plot.y 10, height 200 and offset.y times
        // scale.y equal to 0.5, y0 is 110. The line is drawn only when it falls inside the plot,
        // with one row of slack above.
        const int y0 = toPixel(plot.y + plot.height - double(pre.m_offset.y) * pre.m_scale.y * plot.height);
        if (y0 >= plot.y - 1 && y0 <= plot.y + plot.height) dc->DrawLine(plot.x, y0, plot.x + plot.width, y0);
        const int x0 = toPixel(double(pre.m_offset.x) * pre.m_scale.x * plot.width + plot.x);
        if (x0 >= plot.x - 1 && x0 <= plot.x + plot.width) dc->DrawLine(x0, plot.y, x0, plot.y + plot.height);
    }
    std::vector<wxPoint> line;
    for (std::size_t c = 0; c < input->m_curves.size(); ++c) {
        // line is reused for every curve. An empty result skips the curve, and a single point is
        // drawn as a point because a polyline needs at least two.
        thinPolyline(pre.m_curvePoints[c], line);
        if (line.empty()) continue;
        dc->SetPen(wxPen(toColour(input->m_curves[c].m_color), 1, wxPENSTYLE_SOLID));
        if (line.size() == 1)
            dc->DrawPoint(line[0]);
        else
            dc->DrawLines(static_cast<int>(line.size()), line.data());
    }
    dc->DestroyClippingRegion();

    dc->SetTextForeground(*wxBLACK);
    for (std::size_t i = 0; i < input->m_values.size(); ++i) {
        const wxColour colour = toColour(input->m_values[i].m_color);
        dc->SetBrush(wxBrush(colour));
        dc->SetPen(wxPen(colour));
        const wxPoint& p = pre.m_valuePoints[i];
        // A 2 by 2 marker whose top-left corner is one pixel up and left of the value point.
        dc->DrawRectangle(p.x - 1, p.y - 1, 2, 2);
        if (pre.m_valueVisible[i]) dc->DrawText(pre.m_valueTexts[i], p);
    }

    dc->SetPen(*wxBLACK_PEN);
    const int fh = input->m_iFontHeight;
    // Integer halving first: a font height of 13 gives a step of 3 × 6 = 18 between legend rows.
    // The swatch sits one font height in, and the text three font heights in, raised by a third of
    // a font height.
    const int step = 3 * (fh / 2);
    int y = pre.m_legendRect.y + step;
    for (const PlotDescriptorGUIControlLegend& legend : input->m_legends) {
        dc->SetBrush(wxBrush(toColour(legend.m_color)));
        dc->DrawRectangle(pre.m_legendRect.x + fh, y, fh, fh);
        dc->DrawText(legend.m_value, pre.m_legendRect.x + 3 * fh, y - fh / 3);
        y += step;
    }
}

// Keeps a read-out inside the right edge: point x 390, client from 0 and 400 wide, text 50 wide
// gives min(390, 349) = 349.
int PlotDescriptorGUIControl::readOutX(int pointX, const wxRect& client, int textWidth)
{
    return std::min(pointX, client.x + client.width - 1 - textWidth);
}

void PlotDescriptorGUIControl::getExpandArrowInfo(const wxRect& rect, int& size, int& x, int& y)
{
    // A thirtieth of the shorter side, at least 3: a 300 by 200 client gives size 6, a = 9, and a
    // centre at (290, 9).
    size = std::max(3, std::min(rect.width, rect.height) / 30);
    const int a = 3 * (size / 2);
    x = rect.x + rect.width - a - 1;
    y = rect.y + a;
}

void PlotDescriptorGUIControl::getExportButtonInfo(wxDC* dc, const wxRect&, int, int, int, wxString& text,
                                                   wxPoint& position, wxSize& size, int& margin) const
{
    text = wxGetTranslation("Export");
    margin = 2;
    position = wxPoint(4, 2 * margin);
    // Only a paint passes a DC, so the label is measured there and cached; a click passes none and
    // reuses the size from the last paint.
    if (dc) m_exportLabelSize = dc->GetTextExtent(text);
    size = m_exportLabelSize;
}

// Runs work and logs any exception together with where, so nothing escapes an event handler;
// nothing is rethrown.
void PlotDescriptorGUIControl::guarded(const char* where, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        wxLogError("Chart: %s failed: %s", where, e.what());
    } catch (...) {
        wxLogError("Chart: %s failed", where);
    }
}

void PlotDescriptorGUIControl::OnPaint(wxPaintEvent&)
{
    // Created outside guarded, so the buffer still reaches the window when drawing throws.
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    guarded("painting", [&] {
        const wxRect client(GetClientAreaOrigin(), GetClientSize());
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(client);
        // Saved here and restored at the end, because render changes the DC's font.
        const wxFont font = dc.GetFont();
        if (m_input) {
            PlotPrecomputationPtr pre = std::make_shared<PlotDescriptorGUIControlPrecomputation>();
            render(&dc, client, m_input, m_unitsManager, pre);
            // Kept so that pointer motion can convert pixels to data with the same mapping that
            // was drawn.
            m_plotRect = pre->m_plotRect;
            m_offset = pre->m_offset;
            m_scale = pre->m_scale;
            m_bPainted = true;
            dc.SetBrush(*wxBLACK_BRUSH);
            for (std::size_t i = 0; i < m_hoverPoints.size() && i < m_hoverValues.size(); ++i) {
                const int x = toPixel(m_hoverPoints[i].x), y = toPixel(m_hoverPoints[i].y);
                dc.DrawRectangle(x - 1, y - 1, 2, 2);
                const wxString text = formatWithUnit(m_input->m_sampleFormat, L"%.4g ", m_hoverValues[i].y,
                                                     m_input->m_unit, m_unitsManager, L"");
                const int width = dc.GetTextExtent(text).x;
                // Read-out text sits one and a half font heights above its point and is pushed
                // left so it stays inside the client area.
                dc.DrawText(text, readOutX(x, client, width), y - 3 * (m_input->m_iFontHeight / 2));
            }
        }
        if (m_bShowTools) {
            int u = 0, cx = 0, cy = 0;
            getExpandArrowInfo(client, u, cx, cy);
            // Four arms reach from t to u out from the centre, each with a two-stroke head; with u
            // 6, an arm runs from 2 to 6 pixels out.
            const int t = u / 3;
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(cx - t, cy, cx - u, cy);
            dc.DrawLine(cx + t, cy, cx + u, cy);
            dc.DrawLine(cx, cy - t, cx, cy - u);
            dc.DrawLine(cx, cy + t, cx, cy + u);
            for (int sign : {-1, 1}) {
                dc.DrawLine(cx - u, cy, cx - u + t, cy + sign * t);
                dc.DrawLine(cx + u, cy, cx + u - t, cy + sign * t);
                dc.DrawLine(cx, cy - u, cx + sign * t, cy - u + t);
                dc.DrawLine(cx, cy + u, cx + sign * t, cy + u - t);
            }
            wxString text;
            wxPoint position;
            wxSize size;
            int margin = 0;
            getExportButtonInfo(&dc, client, 0, 0, 0, text, position, size, margin);
            dc.SetBrush(*wxLIGHT_GREY_BRUSH);
            dc.DrawRectangle(position.x - margin, position.y - margin, size.x + 2 * margin, size.y + 2 * margin);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(text, position);
        }
        dc.SetFont(font);
    });
}

void PlotDescriptorGUIControl::OnMouseMotion(wxMouseEvent& event)
{
    // Skipped first so other handlers still see the motion, whatever the sampling below does.
    event.Skip();
    guarded("pointer motion", [&] {
        m_hoverValues.clear();
        m_hoverPoints.clear();
        if (m_input && m_bPainted) {
            // Pointer x is turned into a data x with the mapping stored by the last paint.
            const float dataX =
                static_cast<float>(toWorldX(event.GetX(), m_plotRect, m_offset.x, m_scale.x));
            sample(m_input, static_cast<float>(event.GetX()), dataX, m_plotRect, m_offset, m_scale, m_hoverValues,
                   m_hoverPoints, false);
        }
        Refresh();
    });
}

void PlotDescriptorGUIControl::OnMouseLeave(wxMouseEvent& event)
{
    m_hoverValues.clear();
    m_hoverPoints.clear();
    Refresh();
    event.Skip();
}

void PlotDescriptorGUIControl::OnMouseLeftDown(wxMouseEvent& event)
{
    event.Skip();
    if (!m_bShowTools) return;
    guarded("click", [&] {
        const wxRect client(GetClientAreaOrigin(), GetClientSize());
        const int px = event.GetX(), py = event.GetY();
        int u = 0, cx = 0, cy = 0;
        getExpandArrowInfo(client, u, cx, cy);
        // The arrow takes clicks anywhere in the square of half-side u around its centre.
        if (cx - u <= px && px <= cx + u && cy - u <= py && py <= cy + u) {
            PlotDescriptorGUIExpandedDlg dialog(this, m_input, m_unitsManager, -1, wxGetTranslation("Plot"),
                                                wxDefaultPosition, wxSize(-1, -1),
                                                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
            dialog.ShowModal();
            return;
        }
        wxString text;
        wxPoint position;
        wxSize size;
        int margin = 0;
        getExportButtonInfo(nullptr, client, 0, 0, 0, text, position, size, margin);
        if (position.x - margin <= px && px <= position.x + 2 * margin + size.x && position.y - margin <= py &&
            py <= position.y + 2 * margin + size.y) {
            wxFileDialog dialog(this, "Select a file", "", "", "csv files (*.csv)|*.csv",
                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
            // saveToCSV reports its own failures, so nothing more is done when it returns false.
            if (dialog.ShowModal() == wxID_OK) saveToCSV(dialog.GetPath());
        }
    });
}

// A header row is written only when there are legends, with a name X and a name Y cell for each.
// Then there is one row per index up to the longest curve, with an x and a y cell per curve and
// empty quoted cells once a curve has run out: curves of 3 and 1 points give 3 rows.
void PlotDescriptorGUIControl::writeCSV(std::ostream& out, const PlotDescriptorGUIControlInput& input)
{
    std::size_t rows = 0;
    for (const PlotDescriptorGUIControlCurve& curve : input.m_curves) rows = std::max(rows, curve.m_points.size());
    if (!input.m_legends.empty()) {
        bool first = true;
        for (const PlotDescriptorGUIControlLegend& legend : input.m_legends) {
            // Legend text is converted to narrow characters with whichever conversion succeeds,
            // before quoting.
            const std::string text(wxString(legend.m_value).mb_str(wxConvWhateverWorks));
            for (const char* axis : {" X", " Y"}) {
                if (!first) out << ',';
                first = false;
                writeCell(out, text + axis);
            }
        }
        out << '\n';
    }
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < input.m_curves.size(); ++c) {
            const std::vector<nk::math::vec2<float>>& points = input.m_curves[c].m_points;
            if (c > 0) out << ',';
            writeCell(out, r < points.size() ? numberText(points[r].x) : std::string());
            out << ',';
            writeCell(out, r < points.size() ? numberText(points[r].y) : std::string());
        }
        out << '\n';
    }
}

bool PlotDescriptorGUIControl::saveToCSV(const wxString& path) const
{
    // Without an input there is nothing to write, and no file is touched.
    if (!m_input) return false;
    // A chart export that cannot finish leaves the old file as it was, and
    // says so, as every save does.
    std::string reason;
    if (nk::writeFileAtomically(std::filesystem::u8path(std::string(path.utf8_str())), [&](std::ostream& out) {
            writeCSV(out, *m_input);
            // Returning the stream state makes any failed write count as a failed save.
            return static_cast<bool>(out);
        }, reason))
        return true;
    inkwave::hostApp().log("Chart not exported: " + reason);
    inkwave::showErrorBox(_("Unable to export the chart."));
    return false;
}

}  // namespace VornholtWidgets
