/*
 * Fills a read-only wxGrid from a vector of row maps. createGUI lays out the label and the table
 * and writes the column headers. set stores the value and calls fillRows unless the shown rows
 * would not change; fillRows rebuilds every cell through setCell and sizes the table. sort
 * reorders rows by the sorting column's cell text. m_order maps each table row to its row in the
 * value: fillRows resets it to the identity, and sort permutes it and redraws cells from the
 * value.
 */
#include "widgets/params/GridDescriptorGUI.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cwchar>

#include <wx/dc.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/stattext.h>

#include "foundation/BmpImage.h"
#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterCompare.h"
#include "foundation/UnitsManager.h"
#include "foundation/Vec.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/PLXFlexGrid.h"

namespace VornholtWidgets {

namespace {

// Width and precision beyond this come from broken or hostile data.
const int kMaxFormatField = 100;

// One cell's sort key. number is set when the text reads as a non-NaN double, and value then holds
// that double; text is kept for the other cells.
struct SortKey {
    bool number = false;
    double value = 0;
    wxString text;
};

SortKey sortKey(const wxString& text)
{
    SortKey key;
    key.text = text;
    double v = 0;
    // ToCDouble reads in the C locale, so "1.5" is a number whatever the user's locale, while
    // "1,5" sorts as text.
    if (text.ToCDouble(&v) && !std::isnan(v)) {
        key.number = true;
        key.value = v;
    }
    return key;
}

bool keyLess(const SortKey& a, const SortKey& b)
{
    // A number against a text is less only when a is the number, so "10", "9", "abc" sort as 9,
    // 10, abc rather than by characters.
    if (a.number != b.number) return a.number;
    if (a.number) return a.value < b.value;
    // Texts compare by character code, so case matters: "B" goes before "a".
    return a.text.compare(b.text) < 0;
}

// Shows an image cell's picture, scaled down to a bounded height.
class GridImageRenderer : public wxGridCellRenderer {
public:
    explicit GridImageRenderer(const wxBitmap& bitmap) : m_bitmap(bitmap) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool selected) override
    {
        // The base Draw paints background and selection first. The picture is then centred, so a
        // cell smaller than the bitmap gives negative offsets.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, selected);
        if (!m_bitmap.IsOk()) return;
        dc.DrawBitmap(m_bitmap, rect.x + (rect.width - m_bitmap.GetWidth()) / 2,
                      rect.y + (rect.height - m_bitmap.GetHeight()) / 2, true);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override
    {
        // Asks for 4 pixels beyond the picture; a cell without a picture still asks for 4x4.
        return m_bitmap.IsOk() ? m_bitmap.GetSize() + wxSize(4, 4) : wxSize(4, 4);
    }
    wxGridCellRenderer* Clone() const override { return new GridImageRenderer(m_bitmap); }

private:
    wxBitmap m_bitmap;
};

// Only 8-bit RGB or RGBA pictures with a positive size and enough pixel bytes convert. Anything
// else gives an invalid bitmap, which the renderer does not draw.
wxBitmap toBitmap(const nk::image::bmp_image& picture)
{
    const int channels = picture.m_format == nk::image::bmp_image::FormatRGB    ? 3
                         : picture.m_format == nk::image::bmp_image::FormatRGBA ? 4
                                                                                : 0;
    const int w = picture.m_iWidth, h = picture.m_iHeight;
    if (!channels || picture.m_type != nk::image::bmp_image::TypeByte || w <= 0 || h <= 0 ||
        picture.m_pixels.size() < static_cast<size_t>(w) * h * channels)
        return wxBitmap();
    // The image is not cleared, since the loop below writes every pixel.
    wxImage image(w, h, false);
    if (channels == 4) image.InitAlpha();
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom row first.
        const unsigned char* source = &picture.m_pixels[static_cast<size_t>(h - 1 - y) * w * channels];
        for (int x = 0; x < w; ++x, source += channels) {
            image.SetRGB(x, y, source[0], source[1], source[2]);
            if (channels == 4) image.SetAlpha(x, y, source[3]);
        }
    }
    const int tallest = 48;
    // Pictures taller than 48 px shrink to height 48 and keep their aspect: 200x96 becomes 100x48.
    // The width stays at least 1 for very tall, thin ones.
    if (h > tallest) image.Rescale(std::max(1, w * tallest / h), tallest, wxIMAGE_QUALITY_BILINEAR);
    return wxBitmap(image);
}

std::wstring textOf(const ParameterMap& map, const char* key)
{
    std::wstring text;
    nk::get_param(key, map, text);
    return text;
}

// Text cells take either text form, as the parameter readers do.
std::wstring cellText(const std::any& value)
{
    // Any other type, including an empty any, gives an empty cell.
    if (const auto* wide = std::any_cast<std::wstring>(&value)) return *wide;
    if (const auto* utf8 = std::any_cast<std::string>(&value)) return wxString::FromUTF8(*utf8).ToStdWstring();
    return std::wstring();
}

template <class T>
wxString numberCell(const std::any& value, const ParameterMap& column, const UnitsManagerPtr& units)
{
    T v = 0;
    nk::get_param(value, v, std::integral_constant<bool, true>());
    // NaN, or a magnitude of exactly the type's maximum, shows as "-" instead of a number.
    if (std::isnan(v) || std::fabs(v) == std::numeric_limits<T>::max()) return "-";
    const std::wstring unit = textOf(column, "unit");
    // The value is converted before formatting, so the format applies to the value in the
    // displayed unit, the same unit setColumn writes in the header.
    if (units && !unit.empty()) v = units->get(v, unit);
    const auto format = column.find("format");
    if (format == column.end()) return wxString();
    return formatGridNumber(textOf(column, "format"), static_cast<double>(v));
}

}  // namespace

// Only the text half of each pair decides; the int takes no part.
bool columnSortingFunctionAscending(const std::pair<int, wxString>& a, const std::pair<int, wxString>& b)
{
    return keyLess(sortKey(a.second), sortKey(b.second));
}

bool columnSortingFunctionDescending(const std::pair<int, wxString>& a, const std::pair<int, wxString>& b)
{
    // Swapping the arguments reverses the order and keeps it strict; negating the ascending result
    // would not.
    return columnSortingFunctionAscending(b, a);
}

// Walks the format once. Each % that does not start "%%" must be followed by flags, up to three
// width digits, an optional dot with up to three precision digits, an optional l, then a floating
// conversion letter. "%8.3f m" passes; "%d" and "%s" fail on the letter; "%f %f" fails the count;
// "%1000f" fails the digit bound.
bool isSingleNumberFormat(const std::wstring& format)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') continue;
        // The ++i steps past the %; a second % makes a literal "%%", which is not counted.
        if (++i < format.size() && format[i] == L'%') continue;
        while (i < format.size() && std::wcschr(L"-+ #0", format[i])) ++i;
        int width = 0, digits = 0;
        // ++digits runs before the digit is read, so a fourth digit stops the loop with digits at
        // 4 and is rejected below instead of being added to width.
        while (i < format.size() && format[i] >= L'0' && format[i] <= L'9' && ++digits <= 3)
            width = width * 10 + (format[i++] - L'0');
        if (digits > 3 || width > kMaxFormatField) return false;
        if (i < format.size() && format[i] == L'.') {
            ++i;
            int precision = 0;
            digits = 0;
            while (i < format.size() && format[i] >= L'0' && format[i] <= L'9' && ++digits <= 3)
                precision = precision * 10 + (format[i++] - L'0');
            if (digits > 3 || precision > kMaxFormatField) return false;
        }
        if (i < format.size() && format[i] == L'l') ++i;
        // A lone trailing % also ends here, with i at the end, and fails.
        if (i >= format.size() || !std::wcschr(L"eEfFgGaA", format[i])) return false;
        ++conversions;
    }
    // A format with no conversion, such as plain text, fails too.
    return conversions == 1;
}

wxString formatGridNumber(const std::wstring& format, double value)
{
    // The %g fallback also takes exactly one double, the one argument swprintf is given.
    const std::wstring used = isSingleNumberFormat(format) ? format : std::wstring(L"%g");
    // Bounded fields: the longest conversion (%f of the largest double with
    // the largest precision) fits in 512 characters beside the literal text.
    std::vector<wchar_t> buffer(used.size() + 512);
    // swprintf returns a negative count when the output does not fit or cannot be encoded; the
    // cell then shows empty.
    const int written = std::swprintf(buffer.data(), buffer.size(), used.c_str(), value);
    return written < 0 ? wxString() : wxString(buffer.data(), static_cast<size_t>(written));
}

GridDescriptorGUI::GridDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                     ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         typeChoice),
      m_label(nullptr)
{
    // Columns past kMaxColumns are dropped here, so every later loop over m_columns is bounded.
    const nk::ParameterMapVector columns("grid_cols", m_descriptor);
    for (int j = 0; j < columns.size() && j < kMaxColumns; ++j) m_columns.push_back(columns[j]);
}

void GridDescriptorGUI::checkValue(std::any& value) const
{
    // Either vector form is kept as given; anything else becomes the descriptor's "default" row
    // list.
    if (std::any_cast<std::vector<ParameterMap>>(&value) || std::any_cast<std::vector<std::any>>(&value)) return;
    std::vector<ParameterMap> fallback;
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void GridDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                  int row, int col)
{
    bool centred = true;
    nk::get_param("center_horizontal", m_descriptor, centred);
    wxSize size;
    ParamDescriptorGUIUtil::getSize(m_descriptor, "size", size);
    ParamDescriptorGUIUtil::addLabel(m_descriptor, theme(), parent, sizer, style, row, col, false, centred, 4,
                                     &m_label, true);

    // A centred table with no width from "size" is a plain wxGrid; any other table is a
    // PLXFlexGrid.
    wxGrid* table = centred && size.x == -1
                        ? new wxGrid(parent, -1, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid")
                        : new PLXFlexGrid(parent);
    // m_table is a weak reference and becomes null once the grid window is destroyed, which is why
    // the other methods check it.
    m_table = table;
    if (std::shared_ptr<VornGraphicLayout> layout = theme()) {
        layout->initControl(table);
        // GTK's native header keeps its own light face under the theme's
        // label text colour: the grid draws the labels in the theme's colours.
        table->SetUseNativeColLabels(false);
    }
    table->SetMinSize(size);
    // The grid starts with no rows or columns: columns are appended below after the sorting setup,
    // and rows come from fillRows.
    table->CreateGrid(0, 0, wxGrid::wxGridSelectCells);
    table->EnableEditing(false);
    table->EnableGridLines(true);
    table->EnableDragGridSize(false);
    table->SetMargins(0, 0);
    table->EnableDragColMove(false);
    table->EnableDragColSize(false);
    table->SetColLabelSize(30);
    table->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    table->EnableDragRowSize(false);
    // A row label size of 0 hides row numbers, so the width sum in fillRows gets nothing from
    // them.
    table->SetRowLabelSize(0);
    table->SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    table->SetDefaultCellAlignment(wxALIGN_RIGHT, wxALIGN_TOP);

    std::string sortingBind;
    nk::get_param("sorting_col", m_descriptor, sortingBind);
    bool ascending = true;
    nk::get_param("sorting_ascending", m_descriptor, ascending);
    // Header clicks are bound only when some column's bind equals "sorting_col", and that column
    // then starts as the sort key in the given direction. With no match, no handler is bound and
    // no sorting column is set.
    for (size_t j = 0; j < m_columns.size(); ++j) {
        std::string bind;
        nk::get_param("bind", m_columns[j], bind);
        if (bind != sortingBind) continue;
        table->Bind(wxEVT_GRID_COL_SORT, &GridDescriptorGUI::OnGridColSort, this);
        table->SetSortingColumn(static_cast<int>(j), ascending);
        break;
    }
    // The columns must exist before setColumn writes their labels.
    table->AppendCols(static_cast<int>(m_columns.size()));
    for (size_t j = 0; j < m_columns.size(); ++j) setColumn(static_cast<int>(j), m_columns[j]);

    wxGBSpan span(1, 4);
    ParamDescriptorGUIUtil::getSpan(m_descriptor, span);
    sizer->Add(table, wxGBPosition(row + 1, col), span, centred ? (wxALIGN_CENTRE | wxALL) : (wxEXPAND | wxALL),
               style.m_iBorder);
    // The label above spans four columns, however narrow the table.
    m_iColumns = std::max(span.GetColspan(), 4);
    // Two grid-bag rows are used: the label at row and the table at row + 1.
    m_iRows = 2;
}

void GridDescriptorGUI::setColumn(int index, const ParameterMap& column)
{
    // The first space becomes a line break, so a name "Peak power" with unit "W" gives three
    // header lines: "Peak", "power", "[W]".
    wxString label(textOf(column, "name"));
    const size_t blank = label.find(' ');
    if (blank != wxString::npos) label[blank] = '\n';
    std::wstring unit = textOf(column, "unit");
    if (!unit.empty()) {
        // The header names the unit the units manager displays, the same unit numberCell converts
        // values to.
        if (m_unitsManager) unit = m_unitsManager->getCurrentUnit(unit);
        label += "\n[" + wxString(unit) + "]";
    }
    m_table->SetColLabelValue(index, label);
    const int lines = 1 + static_cast<int>(label.Freq('\n'));
    // The header height grows to 20 px per line and never shrinks: two lines need 40 px and three
    // need 60, both above the starting 30.
    if (m_table->GetColLabelSize() < 20 * lines) m_table->SetColLabelSize(20 * lines);
}

void GridDescriptorGUI::setCell(const ParameterMap& row, const ParameterMap& column, int i, int j)
{
    std::string type, bind;
    nk::get_param("type", column, type);
    nk::get_param("bind", column, bind);
    static const std::any none;
    const auto def = column.find("default");
    const auto entry = row.find(bind);
    // The cell takes the row's entry for the column's bind, else the column's "default", else a
    // static empty any.
    const std::any& value = entry != row.end() ? entry->second : def != column.end() ? def->second : none;

    wxGrid* table = m_table.get();
    if (type == "string") {
        table->SetCellValue(i, j, wxString(cellText(value)));
    } else if (type == "int") {
        int v = 0;
        nk::get_param(value, v, std::integral_constant<bool, true>());
        table->SetCellValue(i, j, wxString::Format("%i", v));
    } else if (type == "bool") {
        bool v = false;
        nk::get_param(value, v, std::integral_constant<bool, true>());
        table->SetCellValue(i, j, v ? wxGetTranslation("yes") : wxGetTranslation("no"));
    } else if (type == "choice") {
        // Choices match on their UTF-8 key. The cell shows the matching wide label, or "-" when no
        // choice matches.
        const std::string v = wxString(cellText(value)).ToStdString(wxConvUTF8);
        std::vector<std::pair<std::wstring, std::string>> choices;
        nk::getDescriptorChoices(column, choices);
        wxString text = "-";
        for (const auto& choice : choices)
            if (choice.second == v) {
                text = wxString(choice.first);
                break;
            }
        table->SetCellValue(i, j, text);
    } else if (type == "float") {
        table->SetCellValue(i, j, numberCell<float>(value, column, m_unitsManager));
    } else if (type == "double") {
        table->SetCellValue(i, j, numberCell<double>(value, column, m_unitsManager));
    } else if (type == "color") {
        nk::math::vec4<float> c(0, 0, 0, 0);
        if (const auto* c3 = std::any_cast<nk::math::vec3<float>>(&value))
            c = nk::math::vec4<float>(c3->x, c3->y, c3->z, 1);
        else if (const auto* c4 = std::any_cast<nk::math::vec4<float>>(&value))
            c = *c4;
        const auto channel = [](float v) {
            // Out-of-range components wrap as bytes do; NaN counts as 0.
            const long n = std::isfinite(v) ? static_cast<long>(std::fmax(-1e9f, std::fmin(1e9f, v * 255))) : 0;
            return static_cast<unsigned char>(((n % 256) + 256) % 256);
        };
        // The colour becomes the cell's background with alpha unused, and the text is cleared.
        table->SetCellBackgroundColour(i, j, wxColour(channel(c.x), channel(c.y), channel(c.z)));
        table->SetCellValue(i, j, wxString());
    } else if (type == "image") {
        const auto* picture = std::any_cast<nk::image::bmp_image>(&value);
        // The cell may have shown another row's picture before a sort.
        table->SetCellRenderer(i, j, picture ? new GridImageRenderer(toBitmap(*picture)) : nullptr);
        table->SetCellValue(i, j, wxString());
    }
}

void GridDescriptorGUI::set(const std::any& value)
{
    std::any copy = value;
    checkValue(copy);
    const nk::ParameterMapVector rows(copy);
    const nk::ParameterMapVector old(m_value);
    // When the new rows equal the shown ones under nk::equal over the column list, nothing is
    // stored or redrawn, so the current sort order stays. An unset m_value or a different row
    // count always rebuilds.
    if (m_value.has_value() && old.size() == rows.size()) {
        const nk::ParameterMapVector columns(m_columns);
        bool same = true;
        for (int i = 0; i < rows.size() && same; ++i) same = nk::equal(old[i], rows[i], columns, false);
        if (same) return;
    }
    m_value = std::move(copy);
    fillRows();
}

void GridDescriptorGUI::fillRows()
{
    wxGrid* table = m_table.get();
    if (!table) return;
    const nk::ParameterMapVector rows(m_value);
    // Rows past kMaxRows are not shown, and m_order covers only the shown rows.
    const int shown = std::min(rows.size(), kMaxRows);
    table->BeginBatch();
    // Every refill starts from an empty table and an identity m_order, so the sort() call below
    // reapplies the current sorting column to the fresh cells.
    if (table->GetNumberRows() > 0) table->DeleteRows(0, table->GetNumberRows());
    table->AppendRows(shown);
    m_order.resize(shown);
    for (int i = 0; i < shown; ++i) m_order[i] = i;
    for (size_t j = 0; j < m_columns.size(); ++j)
        for (int i = 0; i < shown; ++i) setCell(rows[i], m_columns[j], i, static_cast<int>(j));
    table->EndBatch();
    sort();

    table->AutoSizeColumns(true);
    table->AutoSizeRows(true);
    int width = 0, height = 0;
    for (int j = 0; j < table->GetNumberCols(); ++j) width += table->GetColSize(j);
    for (int i = 0; i < table->GetNumberRows(); ++i) height += table->GetRowSize(i);
    if (table->GetNumberRows() > 0 && width > 0 && height > 0) {
        width += table->GetRowLabelSize();
        height += table->GetColLabelSize();
        // Height is capped at 500 px. Past that the table must scroll, so 28 px more width are
        // kept for the bar.
        if (height > 500) width += 28;
        const wxSize minimum = table->GetMinSize();
        // The minimum never falls below the one set from "size". Content of 300x200 with size
        // 400x-1 gives 400x200; content of 300x800 with no size gives 328x500.
        table->SetMinSize(wxSize(std::max(width, minimum.x), std::min(std::max(height, minimum.y), 500)));
    }
    table->Layout();
}

void GridDescriptorGUI::sort()
{
    wxGrid* table = m_table.get();
    if (!table) return;
    // Keys are the shown cell texts, so number columns sort by their formatted text, and a "-"
    // cell sorts among the texts, after every number.
    const int column = table->GetSortingColumn();
    if (column == wxNOT_FOUND || column >= table->GetNumberCols()) return;
    std::vector<std::pair<int, SortKey>> keys;
    // Each key pairs a value row index with the text now shown at table row k, so a new sort
    // starts from the previous order.
    for (int k = 0; k < static_cast<int>(m_order.size()); ++k)
        keys.emplace_back(m_order[k], sortKey(table->GetCellValue(k, column)));
    const bool ascending = table->IsSortOrderAscending();
    std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? keyLess(a.second, b.second) : keyLess(b.second, a.second);
    });
    std::vector<int> order;
    for (const auto& key : keys) order.push_back(key.first);
    // An unchanged order skips the redraw.
    if (order == m_order) return;
    m_order = order;
    // Whole rows move, colours and pictures with their texts.
    const nk::ParameterMapVector rows(m_value);
    // Freeze and the batch keep the grid from repainting between the cell rewrites.
    table->Freeze();
    table->BeginBatch();
    for (size_t j = 0; j < m_columns.size(); ++j)
        for (int k = 0; k < static_cast<int>(m_order.size()); ++k)
            setCell(rows[m_order[k]], m_columns[j], k, static_cast<int>(j));
    table->EndBatch();
    table->Thaw();
}

void GridDescriptorGUI::OnGridColSort(wxGridEvent& event)
{
    // Skip lets the sort event go on to other handlers as well.
    event.Skip();
    guarded("sort", [this, &event] {
        wxGrid* table = m_table.get();
        if (!table) return;
        const int column = event.GetCol();
        // A click on the current sort column flips the direction; a click on another column sorts
        // by it in the present direction. From ascending on column 0, a click on 0 gives
        // descending, and a click on 2 then gives column 2 descending.
        const bool ascending =
            table->IsSortingBy(column) ? !table->IsSortOrderAscending() : table->IsSortOrderAscending();
        table->SetSortingColumn(column, ascending);
        sort();
    });
}

void GridDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    // Without a label, point is left unchanged.
    if (m_label) point = m_label->GetPosition();
}

wxWindow* GridDescriptorGUI::getMainWidget() const { return m_table.get(); }

void GridDescriptorGUI::enableInputs(bool enable)
{
    if (m_table) m_table->Enable(enable);
}

void GridDescriptorGUI::changed() { ParamDescriptorGUI::changed(); }

}  // namespace VornholtWidgets
