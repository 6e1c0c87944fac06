/*
 * Declares the separator editor, whose only window is the line that createGUI creates.
 */
#pragma once

#include "widgets/params/ParamDescriptorGUI.h"

namespace VornholtWidgets {

// Editor of "separator" descriptors: a horizontal line, no value.
class SeparatorDescriptorGUI : public ParamDescriptorGUI {
public:
    SeparatorDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                           ButtonCallback buttonCallback, UnitsManagerPtr unitsManager);

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;

private:
    // Null until createGUI runs; getTopLeftCorner leaves the point unchanged while it is null.
    wxWindow* m_line;
};

}  // namespace VornholtWidgets
