#pragma once
// Editor of "blackbody" descriptors: a colour preview of the black body, a
// "Temperature" field (kelvins, no unit label) and the "Gain" field, in one
// row. The value is the pair (temperature, gain).

#include "widgets/params/GainedColorDescriptorGUI.h"

namespace VornholtWidgets {

class BlackbodyDescriptorGUI : public GainedColorDescriptorGUI {
public:
    BlackbodyDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                           ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice);
    ~BlackbodyDescriptorGUI() override;

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    void changed() override;

    void temperatureChanged(const std::string& bind);
    // Shows the black body's colour at this temperature in the preview.
    void updateColor(float kelvin);
    FloatDescriptorGUI* getTemperatureEditor() const { return m_temperatureEditor.get(); }

    // The preview colour (8 bits a channel) of a temperature.
    static wxColour previewColour(float kelvin);

private:
    std::shared_ptr<FloatDescriptorGUI> m_temperatureEditor;
};

}  // namespace VornholtWidgets
