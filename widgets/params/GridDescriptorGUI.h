#pragma once
// Editor of "grid" descriptors: a read-only table of rows (each a parameter
// map keyed by column binds) under the parameter's name, each cell formatted
// by its column's type, sorted by a column when the user clicks its header.

#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>
#include <wx/weakref.h>

#include "widgets/params/ParamDescriptorGUI.h"

class wxGrid;
class wxGridEvent;

namespace VornholtWidgets {

class GridDescriptorGUI : public ParamDescriptorGUI {
public:
    // A table shows at most this many rows and columns of a value (the rest
    // is not built: data may hold any number).
    static constexpr int kMaxRows = 10000;
    static constexpr int kMaxColumns = 256;

    GridDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback, ButtonCallback buttonCallback,
                      UnitsManagerPtr unitsManager, int typeChoice);

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    void changed() override;

    wxGrid* getTable() const { return m_table; }
    // The value's row shown in each table row, top to bottom.
    const std::vector<int>& getOrder() const { return m_order; }
    void sort();

private:
    void setColumn(int index, const ParameterMap& column);
    void setCell(const ParameterMap& row, const ParameterMap& column, int i, int j);
    void fillRows();
    void OnGridColSort(wxGridEvent& event);

    wxWeakRef<wxGrid> m_table;
    wxStaticText* m_label;
    std::vector<ParameterMap> m_columns;
    std::vector<int> m_order;
};

// The sort order of a column's cell texts: a strict weak order. A text that
// reads wholly as a number (not NaN) is a number; numbers come first, by
// value; the other texts follow, by text. Rows with equal keys keep their
// order (the table sorts stably).
bool columnSortingFunctionAscending(const std::pair<int, wxString>& a, const std::pair<int, wxString>& b);
bool columnSortingFunctionDescending(const std::pair<int, wxString>& a, const std::pair<int, wxString>& b);

// True when a format from data holds exactly one conversion of a floating
// number (%e %f %g %a, upper case too, optional l) with bounded width and
// precision, besides any number of "%%".
bool isSingleNumberFormat(const std::wstring& format);
// The number written with the format; a format that fails that check is
// replaced by "%g".
wxString formatGridNumber(const std::wstring& format, double value);

}  // namespace VornholtWidgets
