/*
 * Builds the gained-colour editor on top of the colour editor, adding a private float editor for
 * the gain. That field gets a copy of this descriptor retyped to "float" and renamed "Gain", and
 * its commits come back through gainChanged into changed. set splits the (colour, gain) pair
 * between the colour editor and the field. changed rebuilds the pair from the shown colour and the
 * field's value, then passes on to the base changed. createGUI runs the colour editor's layout
 * first, because the gain field goes in the cell after the columns that layout used.
 */
#include "widgets/params/GainedColorDescriptorGUI.h"

#include <utility>

#include <wx/intl.h>

#include "foundation/Vec.h"
#include "widgets/params/NumericDescriptorGUI.h"

namespace VornholtWidgets {

namespace {

// The stored value: an RGBA colour in floats plus the gain factor. checkValue, set and changed all
// use this exact type, so a pair of other types fails the any_cast and counts as no value.
typedef std::pair<nk::math::vec4<float>, float> GainedColor;

}  // namespace

GainedColorDescriptorGUI::GainedColorDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                                   ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                                   int typeChoice)
    : ColorDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), unitsManager, typeChoice)
{
    // The callback captures this, so the field must not outlive the editor; the destructor drops
    // it first.
    m_gainEditor = std::make_shared<FloatDescriptorGUI>(
        fieldDescriptor(wxTRANSLATE("Gain")), [this](const std::string& bind) { gainChanged(bind); }, ButtonCallback(),
        unitsManager, -1, false);
}

GainedColorDescriptorGUI::~GainedColorDescriptorGUI() { m_gainEditor.reset(); }

ParameterMap GainedColorDescriptorGUI::fieldDescriptor(const char* name) const
{
    // Copying the whole descriptor keeps all its other keys for the field; only type and name are
    // overwritten.
    ParameterMap copy = m_descriptor;
    nk::set_param("type", copy, std::string("float"));
    // wxTRANSLATE only marks the literal, so the translation happens here, stored as wide text.
    nk::set_param("name", copy, wxGetTranslation(name).ToStdWstring());
    return copy;
}

float GainedColorDescriptorGUI::floatOf(const std::any& value)
{
    // Both float and double are accepted; any other type, including an empty any, gives 0.
    if (const float* f = std::any_cast<float>(&value)) return *f;
    if (const double* d = std::any_cast<double>(&value)) return static_cast<float>(*d);
    return 0.0f;
}

// Any gain commit re-collects the whole pair through changed; the bind is not needed.
void GainedColorDescriptorGUI::gainChanged(const std::string&) { changed(); }

void GainedColorDescriptorGUI::checkValue(std::any& value) const
{
    // A value already of the pair type is kept as is. Anything else is replaced by the pair that
    // get_param fills from "default", starting from transparent black with gain 1.
    if (std::any_cast<GainedColor>(&value)) return;
    GainedColor fallback(nk::math::vec4<float>(0, 0, 0, 0), 1.0f);
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void GainedColorDescriptorGUI::set(const std::any& value)
{
    // Works on a copy so checkValue can replace it without touching the caller's value; m_value is
    // written only after both editors show the pair.
    std::any copy = value;
    checkValue(copy);
    const GainedColor& pair = std::any_cast<const GainedColor&>(copy);
    ColorDescriptorGUI::set(pair.first);
    m_gainEditor->set(pair.second);
    m_value = copy;
}

void GainedColorDescriptorGUI::enableInputs(bool enable)
{
    ColorDescriptorGUI::enableInputs(enable);
    m_gainEditor->enableInputs(enable);
}

void GainedColorDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                         int row, int col)
{
    ColorDescriptorGUI::createGUI(parent, sizer, style, row, col);
    // The field follows the panel's theme and custom-controls form.
    m_gainEditor->init(m_creator);
    wxGridBagSizer* sub = new wxGridBagSizer(0, 0);
    m_gainEditor->createGUI(parent, sub, style, 0, 0);
    // The gain field sits in its own sub-sizer in the first cell after the colour editor's
    // m_iColumns columns; with 3 columns starting at col 0 it lands at column 3.
    sizer->Add(sub, wxGBPosition(row, col + m_iColumns), wxGBSpan(1, 1), wxEXPAND | wxALIGN_CENTER_VERTICAL, 0);
    ++m_iColumns;  // the gain's cell: a column panel goes on after it
}

void GainedColorDescriptorGUI::changed()
{
    const wxColour& shown = getShownColour();
    // Built from what is shown, not from m_value: each channel is the 8-bit value over 255 (red
    // 128 gives about 0.502) and alpha is forced to 1.
    m_value = GainedColor(nk::math::vec4<float>(shown.Red() / 255.0f, shown.Green() / 255.0f, shown.Blue() / 255.0f, 1.0f),
                          floatOf(m_gainEditor->get()));
    ParamDescriptorGUI::changed();
}

}  // namespace VornholtWidgets
