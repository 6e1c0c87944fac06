/*
 * Edits a two- or three-component float vector as one row: a name label followed by one float
 * editor per component. The constructor turns the vector's descriptor into per-component float
 * descriptors, carrying over only vector-shaped limits. Each component reports its edits through
 * subParamChanged to the virtual changed(). The Vec2 and Vec3 subclasses then rebuild the whole
 * vector from the components and pass it on. set() runs the other way: it checks the value, splits
 * it and writes each part to its component editor.
 */
#include "widgets/params/FloatVecDescriptorGUI.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "widgets/controls/VornGraphicLayout.h"

namespace VornholtWidgets {

namespace {

// Component access shared by both vector types.
float component(const nk::math::vec2<float>& v, int i) { return i == 0 ? v.x : v.y; }
float component(const nk::math::vec3<float>& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void setComponent(nk::math::vec2<float>& v, int i, float c) { (i == 0 ? v.x : v.y) = c; }
void setComponent(nk::math::vec3<float>& v, int i, float c) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = c; }
// The component count of each vector type, so loops and size checks follow the type rather than
// m_iCount.
template <class V>
constexpr int dimension();
template <>
constexpr int dimension<nk::math::vec2<float>>() { return 2; }
template <>
constexpr int dimension<nk::math::vec3<float>>() { return 3; }

template <class V>
void checkVector(const ParameterMap& descriptor, std::any& value)
{
    // A value already holding V is kept; anything else, including an empty any, is replaced by the
    // descriptor's default, or by a default-constructed V when the descriptor has no "default".
    if (std::any_cast<V>(&value)) return;
    V fallback;
    nk::get_param("default", descriptor, fallback);
    value = fallback;
}

}  // namespace

const std::vector<std::wstring> FloatVecDescriptorGUI::m_subLabels = {L"X", L"Y", L"Z", L"W"};

FloatVecDescriptorGUI::FloatVecDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                             ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                             int typeChoice, int count)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         typeChoice),
      m_iCount(count),
      m_nameLabel(nullptr)
{
    // Limits are read only for counts 2 and 3; with any other count both lists stay empty and no
    // component gets a min or max.
    std::vector<float> minimum, maximum;
    if (count == 2)
        getLimits<nk::math::vec2<float>>(minimum, maximum);
    else if (count == 3)
        getLimits<nk::math::vec3<float>>(minimum, maximum);
    for (int i = 0; i < count; ++i) {
        // Each component is a full copy of the vector's descriptor, retyped as float and bound to
        // its index, so binds "0", "1", "2" carry the names X, Y, Z; a fifth component would be
        // named "-".
        ParameterMap sub = m_descriptor;
        sub["type"] = std::string("float");
        sub["bind"] = std::to_string(i);
        sub["name"] = i < static_cast<int>(m_subLabels.size()) ? m_subLabels[i] : std::wstring(L"-");
        // Only a vector of limits limits the components: a single number
        // under "min" or "max" is no limit of any one of them.
        sub.erase("min");
        sub.erase("max");
        if (i < static_cast<int>(minimum.size())) sub["min"] = minimum[i];
        if (i < static_cast<int>(maximum.size())) sub["max"] = maximum[i];
        // The components report through subParamChanged, which calls the virtual changed(), so the
        // subclass gathers the vector before the outer callback runs; they get no button callback
        // and no type choice (-1).
        m_components.push_back(std::make_shared<FloatDescriptorGUI>(
            sub, [this](const std::string& bind) { subParamChanged(bind); }, ButtonCallback(), m_unitsManager, -1,
            true));
    }
}

template <class V>
void FloatVecDescriptorGUI::getLimits(std::vector<float>& minimum, std::vector<float>& maximum) const
{
    V limit;
    if (nk::get_param("min", m_descriptor, limit))
        for (int i = 0; i < dimension<V>(); ++i) minimum.push_back(component(limit, i));
    if (nk::get_param("max", m_descriptor, limit))
        for (int i = 0; i < dimension<V>(); ++i) maximum.push_back(component(limit, i));
}

template <class V>
void FloatVecDescriptorGUI::setHelper(const V& value)
{
    // Components are written only when their number matches the vector type's dimension; otherwise
    // only m_value changes.
    if (static_cast<int>(m_components.size()) == dimension<V>())
        for (int i = 0; i < dimension<V>(); ++i) m_components[i]->set(component(value, i));
    m_value = value;
}

template <class V>
void FloatVecDescriptorGUI::setVector(const std::any& value)
{
    // value is const, so the check runs on a copy; afterwards the copy holds a V and the any_cast
    // cannot throw.
    std::any copy = value;
    checkValue(copy);
    setHelper(std::any_cast<V>(copy));
    m_value = copy;
}

template <class V>
void FloatVecDescriptorGUI::changedVector()
{
    m_value = collect<V>();
    ParamDescriptorGUI::changed();
}

template <class V>
V FloatVecDescriptorGUI::collect() const
{
    // Starting from the default, a component whose editor holds no float keeps the default's part:
    // default (1, 2) with an empty X editor and Y at 5 gives (1, 5).
    V v;
    nk::get_param("default", m_descriptor, v);
    if (static_cast<int>(m_components.size()) == dimension<V>())
        for (int i = 0; i < dimension<V>(); ++i)
            if (const float* c = std::any_cast<float>(&m_components[i]->get())) setComponent(v, i, *c);
    return v;
}

void FloatVecDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    // Without a built label the point is left as the caller passed it.
    if (m_nameLabel) point = m_nameLabel->GetPosition();
}

void FloatVecDescriptorGUI::enableInputs(bool enable)
{
    for (const auto& c : m_components) c->enableInputs(enable);
}

void FloatVecDescriptorGUI::subParamChanged(const std::string&) { changed(); }

void FloatVecDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                      int row, int col)
{
    // The columns a type choice takes; the components start after them and the label.
    const int a = typeChoiceColumns();
    bool compact = false;
    nk::get_param("compact", m_descriptor, compact);
    wxSize labelSize;
    ParamDescriptorGUIUtil::getSize(m_descriptor, "label_size", labelSize);
    std::wstring name;
    nk::get_param("name", m_descriptor, name);

    m_nameLabel = new wxStaticText(parent, wxID_ANY, wxString(name), wxPoint(0, -100), labelSize, 0, "staticText");
    if (theme()) m_nameLabel->SetForegroundColour(theme()->getColor(2));
    wxGridBagSizer* labelSizer = new wxGridBagSizer(0, 0);
    labelSizer->Add(m_nameLabel, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL | wxALIGN_CENTER_VERTICAL,
                    style.m_iBorder);
    sizer->Add(labelSizer, wxGBPosition(row, col), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 0);

    wxBoxSizer* box = compact ? new wxBoxSizer(wxHORIZONTAL) : nullptr;
    for (size_t i = 0; i < m_components.size(); ++i) {
        wxGridBagSizer* componentSizer = new wxGridBagSizer(0, 0);
        m_components[i]->init(m_creator);
        // Each component is laid out in its own grid at (0, 0) and that grid is placed as one cell
        // of the outer layout.
        m_components[i]->createGUI(parent, componentSizer, style, 0, 0);
        if (box) {
            box->Add(componentSizer, 0, wxALIGN_CENTER_VERTICAL, 0);
        } else {
            const int flags = wxALIGN_CENTER_VERTICAL | (i == 0 ? wxALIGN_RIGHT : 0);
            sizer->Add(componentSizer, wxGBPosition(row, col + a + 1 + static_cast<int>(i)), wxGBSpan(1, 1), flags,
                       0);
        }
    }
    // With a = 0 and three components: non-compact, the label takes col and the components col+1
    // to col+3, so m_iColumns is 4; compact, all three share one box at col+1 and m_iColumns is 2.
    if (box) {
        sizer->Add(box, wxGBPosition(row, col + a + 1), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 0);
        m_iColumns = a + 2;
    } else {
        m_iColumns = a + 1 + m_iCount;
    }
    m_iRows = 1;
}

FloatVec2DescriptorGUI::FloatVec2DescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                               ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                               int typeChoice)
    : FloatVecDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback),
                            std::move(unitsManager), typeChoice, 2)
{
}

void FloatVec2DescriptorGUI::checkValue(std::any& value) const
{
    checkVector<nk::math::vec2<float>>(m_descriptor, value);
}

void FloatVec2DescriptorGUI::set(const std::any& value) { setVector<nk::math::vec2<float>>(value); }

// Each subclass fixes the vector type, so the collected value matches the component count chosen
// in its constructor.
void FloatVec2DescriptorGUI::changed() { changedVector<nk::math::vec2<float>>(); }

FloatVec3DescriptorGUI::FloatVec3DescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                               ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                               int typeChoice)
    : FloatVecDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback),
                            std::move(unitsManager), typeChoice, 3)
{
}

void FloatVec3DescriptorGUI::checkValue(std::any& value) const
{
    checkVector<nk::math::vec3<float>>(m_descriptor, value);
}

void FloatVec3DescriptorGUI::set(const std::any& value) { setVector<nk::math::vec3<float>>(value); }

void FloatVec3DescriptorGUI::changed() { changedVector<nk::math::vec3<float>>(); }

}  // namespace VornholtWidgets
