#pragma once
// Editors of "float", "double" and "int" descriptors: the text field of the
// string editor, an optional slider on a 0..255 scale and a unit label. Every
// commit goes through ValuesProcessor, so the field always shows the clamped,
// formatted number.

#include "widgets/params/StringDescriptorGUI.h"

class wxSlider;

namespace VornholtWidgets {

class NumericDescriptorGUI : public StringDescriptorGUI {
public:
    NumericDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                         ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice, bool labelRight);

    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;

    wxSlider* getSlider() const { return m_slider; }

protected:
    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSliderUpdated(wxCommandEvent& event);

    void commitNumber();
    void placeSlider(int position);
    // Shows a stored value of type T (clamped and formatted) and keeps it.
    template <class T>
    void setHelper(const std::any& value);

    wxSlider* m_slider;
    wxStaticText* m_unitLabel;
};

class FloatDescriptorGUI : public NumericDescriptorGUI {
public:
    using NumericDescriptorGUI::NumericDescriptorGUI;
    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void changed() override;
};

class DoubleDescriptorGUI : public NumericDescriptorGUI {
public:
    using NumericDescriptorGUI::NumericDescriptorGUI;
    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void changed() override;
};

class IntDescriptorGUI : public NumericDescriptorGUI {
public:
    using NumericDescriptorGUI::NumericDescriptorGUI;
    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void changed() override;
};

}  // namespace VornholtWidgets
