#pragma once
// Editor of "gained_color" descriptors: the colour editor with a "Gain"
// number field beside it. The value is a pair (RGBA colour, gain); values the
// editor makes have alpha 1 and the colour as shown (8 bits a channel).

#include <memory>

#include "widgets/params/ColorDescriptorGUI.h"

namespace VornholtWidgets {

class FloatDescriptorGUI;

class GainedColorDescriptorGUI : public ColorDescriptorGUI {
public:
    GainedColorDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                             ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice);
    ~GainedColorDescriptorGUI() override;

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    void changed() override;

    void gainChanged(const std::string& bind);
    FloatDescriptorGUI* getGainEditor() const { return m_gainEditor.get(); }

    // A float editor's value (0 when it holds none).
    static float floatOf(const std::any& value);

protected:
    // A copy of the descriptor for a number field of this editor's own.
    ParameterMap fieldDescriptor(const char* name) const;

    std::shared_ptr<FloatDescriptorGUI> m_gainEditor;
};

}  // namespace VornholtWidgets
