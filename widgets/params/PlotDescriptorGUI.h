#pragma once

#include "widgets/params/ParamDescriptorGUI.h"

namespace VornholtWidgets {

class PlotDescriptorGUIControl;

// Editor of "plot" descriptors: shows the value as a read-only chart across
// the panel's width. The chart's data is rebuilt only when the value's
// "__seed__" changes (or the value has none).
class PlotDescriptorGUI : public ParamDescriptorGUI {
public:
    PlotDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback, ButtonCallback buttonCallback,
                      UnitsManagerPtr unitsManager, int typeChoice, bool unused);

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    void changed() override;

    PlotDescriptorGUIControl* chart() const { return m_chart; }
    // The chart's size from the descriptor's "size" (600 x 300 without one),
    // each side kept within 1..kMaxSide so data cannot ask for a huge window.
    static wxSize chartSize(const ParameterMap& descriptor);
    static constexpr int kMaxSide = 4096;

private:
    PlotDescriptorGUIControl* m_chart;
};

}  // namespace VornholtWidgets
