/*
 * Edits a (temperature, gain) pair. The constructor builds a unitless temperature
 * FloatDescriptorGUI whose changes recolour the preview and rebuild the value. createGUI lays the
 * inherited colour widgets, the temperature field and the gain field side by side in one row. set
 * and changed keep m_value in step with both editors.
 */
#include "widgets/params/BlackbodyDescriptorGUI.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/intl.h>

#include "foundation/Blackbody.h"
#include "widgets/params/NumericDescriptorGUI.h"

namespace VornholtWidgets {

namespace {

typedef std::pair<float, float> Blackbody;

}  // namespace

BlackbodyDescriptorGUI::BlackbodyDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                               ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                               int typeChoice)
    : GainedColorDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), unitsManager,
                               typeChoice)
{
    ParameterMap copy = fieldDescriptor(wxTRANSLATE("Temperature"));
    // An empty unit leaves the temperature field without a unit label.
    nk::set_param("unit", copy, std::wstring());
    m_temperatureEditor = std::make_shared<FloatDescriptorGUI>(
        copy, [this](const std::string& bind) { temperatureChanged(bind); }, ButtonCallback(), unitsManager, -1,
        false);
}

BlackbodyDescriptorGUI::~BlackbodyDescriptorGUI() { m_temperatureEditor.reset(); }

wxColour BlackbodyDescriptorGUI::previewColour(float kelvin)
{
    // An odd temperature (no number) shows as the converter's lowest.
    if (!std::isfinite(kelvin)) kelvin = 0.0f;
    float r = 0, g = 0, b = 0;
    nk::image::blackbodyToRGB<float>(kelvin, r, g, b, true);
    const auto byte = [](float c) {
        const double x = std::min(std::max(double(c), 0.0), 1.0) * 255.0;
        // Channels are clamped to 0–1 and rounded half up, so 0.5 gives 127.5 and then 128, and
        // 1.2 gives 255.
        return static_cast<unsigned char>(std::floor(x) + (x - std::floor(x) >= 0.5 ? 1 : 0));
    };
    return wxColour(byte(r), byte(g), byte(b), 255);
}

void BlackbodyDescriptorGUI::updateColor(float kelvin) { showColour(previewColour(kelvin)); }

void BlackbodyDescriptorGUI::temperatureChanged(const std::string&)
{
    updateColor(floatOf(m_temperatureEditor->get()));
    changed();
}

void BlackbodyDescriptorGUI::checkValue(std::any& value) const
{
    // A value that is already a pair is kept. Anything else becomes the descriptor's "default", or
    // (6500, 1) when it has none.
    if (std::any_cast<Blackbody>(&value)) return;
    Blackbody fallback(6500.0f, 1.0f);
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void BlackbodyDescriptorGUI::set(const std::any& value)
{
    std::any copy = value;
    checkValue(copy);
    // checkValue has made copy a pair, so this cast cannot fail.
    const Blackbody& pair = std::any_cast<const Blackbody&>(copy);
    m_temperatureEditor->set(pair.first);
    m_gainEditor->set(pair.second);
    updateColor(pair.first);
    m_value = copy;
}

void BlackbodyDescriptorGUI::enableInputs(bool enable) { ColorDescriptorGUI::enableInputs(enable); }

void BlackbodyDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                       int row, int col)
{
    ColorDescriptorGUI::createGUI(parent, sizer, style, row, col);
    // Each editor starts in the column after the previous one. m_iColumns ends as the total, so
    // the next editor is placed after all of them.
    int c = m_iColumns;
    m_temperatureEditor->init(m_creator);
    m_temperatureEditor->createGUI(parent, sizer, style, row, col + c);
    c += m_temperatureEditor->getColumns();
    m_gainEditor->init(m_creator);
    m_gainEditor->createGUI(parent, sizer, style, row, col + c);
    c += m_gainEditor->getColumns();
    m_iColumns = c;
}

void BlackbodyDescriptorGUI::changed()
{
    // Rebuilt from both editors, so a gain edit and a temperature edit both produce a full pair.
    m_value = Blackbody(floatOf(m_temperatureEditor->get()), floatOf(m_gainEditor->get()));
    ParamDescriptorGUI::changed();
}

}  // namespace VornholtWidgets
