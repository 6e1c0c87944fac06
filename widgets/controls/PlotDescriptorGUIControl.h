#pragma once
// A custom-painted, read-only chart: title, coloured curves, labelled marker
// values, reference lines and a legend. Under the pointer it reads the curves
// at the pointer's x. With its tools on it offers an expand glyph (a larger
// copy in a dialog) and an "Export" button (the curves as CSV).
// The layout is computed by the static members in plain arithmetic (no
// window needed); the chart draws either into a wx device context or, with
// renderGL, into a caller's OpenGL view.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include <wx/window.h>

#include "foundation/Vec.h"
#include "widgets/controls/PlotDescriptorGUIControlInput.h"
#include "widgets/controls/PlotDescriptorGUIControlPrecomputation.h"

class wxDC;

namespace nk {
class UnitsManager;
namespace rendering {
template <class CharT>
class OGLText;
}
}  // namespace nk

namespace VornholtWidgets {

typedef std::shared_ptr<PlotDescriptorGUIControlInput> PlotInputPtr;
typedef std::shared_ptr<PlotDescriptorGUIControlPrecomputation> PlotPrecomputationPtr;
typedef std::shared_ptr<nk::rendering::OGLText<wchar_t>> PlotFontPtr;
typedef std::function<void(const wxString& text, int& width, int& height)> PlotTextExtent;
// x -> (y -> width) of the labels placed so far.
typedef std::map<int, std::map<int, int>> PlotOccupancy;

class PlotDescriptorGUIControl : public wxWindow {
public:
    PlotDescriptorGUIControl(wxWindow* parent, int id, const wxPoint& position, const wxSize& size, long style,
                             const wxString& name);
    ~PlotDescriptorGUIControl() override;

    // Replaces what is shown and forgets the read-outs; repaints at the next paint.
    void setInput(PlotInputPtr input);
    PlotInputPtr getInput() const { return m_input; }
    void setUnitsManager(std::shared_ptr<nk::UnitsManager> units) { m_unitsManager = units; }
    void showTools(bool show) { m_bShowTools = show; }
    bool toolsShown() const { return m_bShowTools; }

    // The layout of the last painting and the read-outs under the pointer.
    const wxRect& plotRect() const { return m_plotRect; }
    const std::vector<nk::math::vec2<float>>& hoverValues() const { return m_hoverValues; }
    const std::vector<nk::math::vec2<float>>& hoverPoints() const { return m_hoverPoints; }

    // Draws one chart into a device context; the layout goes to `out` when given.
    static void render(wxDC* dc, const wxRect& rect, PlotInputPtr input, std::shared_ptr<nk::UnitsManager> units,
                       PlotPrecomputationPtr out);
    // Draws one chart with immediate-mode OpenGL into the caller's current
    // context (y up), with a cursor and its read-outs at data x `cursorX`.
    static void renderGL(const wxRect& rect, PlotInputPtr input, std::shared_ptr<nk::UnitsManager> units,
                         PlotFontPtr font, double cursorX, PlotPrecomputationPtr precomputation, double scale);
    static void getTextExtentGL(PlotFontPtr font, const wxString& text, int& width, int& height, double scale);

    static void getExpandArrowInfo(const wxRect& rect, int& size, int& x, int& y);
    void getExportButtonInfo(wxDC* dc, const wxRect& rect, int, int, int, wxString& text, wxPoint& position,
                             wxSize& size, int& margin) const;

    // Writes the curves as CSV, replacing the file only by a whole one. A
    // file that cannot be written is kept, the reason logged and an error
    // box shown; false then.
    bool saveToCSV(const wxString& path) const;
    static void writeCSV(std::ostream& out, const PlotDescriptorGUIControlInput& input);

    // Layout (no drawing, no window).
    static void precompute(PlotInputPtr input, std::shared_ptr<nk::UnitsManager> units, const wxRect& rect,
                           const PlotTextExtent& textExtent, bool flip, PlotDescriptorGUIControlPrecomputation& out,
                           double scale);
    static void computeRects(PlotInputPtr input, const wxRect& rect, wxRect& plot, wxRect& legend, bool flip,
                             double scale);
    // False (offset and scale 0) when there is no data range at all.
    static bool computeOffsetAndScale(PlotInputPtr input, nk::math::vec2<float>& offset,
                                      nk::math::vec2<float>& scale);
    static void computeCurvePoints(PlotInputPtr input, const wxRect& plot, const nk::math::vec2<float>& offset,
                                   const nk::math::vec2<float>& scale, bool flip,
                                   std::vector<std::vector<wxPoint>>& points);
    static void computeValues(PlotInputPtr input, std::shared_ptr<nk::UnitsManager> units, PlotOccupancy& occupancy,
                              const PlotTextExtent& textExtent, PlotDescriptorGUIControlPrecomputation& out,
                              bool flip, int& maxWidth);
    static bool checkValueVisibility(const wxPoint& point, const wxSize& size, int maxWidth, PlotOccupancy& occupancy);
    static double toScreenX(double x, const wxRect& rect, double offset, double scale);
    static double toScreenY(double y, const wxRect& rect, double offset, double scale, bool flip);
    static double toWorldX(double sx, const wxRect& rect, double offset, double scale);
    static double toWorldY(double sy, const wxRect& rect, double offset, double scale);
    static void sample(PlotInputPtr input, float screenX, float dataX, const wxRect& plot,
                       const nk::math::vec2<float>& offset, const nk::math::vec2<float>& scale,
                       std::vector<nk::math::vec2<float>>& values, std::vector<nk::math::vec2<float>>& points,
                       bool flip);
    static void getTextExtent(wxDC* dc, const wxString& text, int& width, int& height);

    // A screen coordinate as the layout stores it: truncated toward zero,
    // NaN as 0 and out-of-range values held inside int.
    static int toPixel(double value);
    // A data number with its unit as the chart shows it (converted when
    // there is a units manager; unconverted otherwise).
    static wxString formatWithUnit(const std::wstring& format, const wchar_t* fallback, double value,
                                   const std::wstring& unit, std::shared_ptr<nk::UnitsManager> units,
                                   const wchar_t* separator);
    // The points of a polyline that draw the same pixels: of each run of
    // points in one screen column only the first, the lowest, the highest
    // and the last stay (a million points draw like a few per column).
    static void thinPolyline(const std::vector<wxPoint>& points, std::vector<wxPoint>& out);
    // Left edge of a hover read-out: at the pointer, moved left so that a
    // text near the right edge ends one pixel inside the client area.
    static int readOutX(int pointX, const wxRect& client, int textWidth);
    // An input colour as the chart draws it (the alpha is not used).
    static wxColour toColour(const nk::math::vec4<float>& color);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseLeftDown(wxMouseEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    // Runs a handler's work; an exception never leaves the handler.
    void guarded(const char* where, const std::function<void()>& work);

    PlotInputPtr m_input;
    std::shared_ptr<nk::UnitsManager> m_unitsManager;
    std::vector<nk::math::vec2<float>> m_hoverValues;
    std::vector<nk::math::vec2<float>> m_hoverPoints;
    wxRect m_plotRect;
    nk::math::vec2<float> m_offset;
    nk::math::vec2<float> m_scale;
    bool m_bShowTools;
    mutable wxSize m_exportLabelSize;
    bool m_bPainted;
};

}  // namespace VornholtWidgets
