#pragma once
// Editors of small float vectors ("vec2", "point2", "vec3"): one float editor
// per component, each built from a copy of the vector's descriptor, and the
// components put together into the vector value on every component commit.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Vec.h"
#include "widgets/params/NumericDescriptorGUI.h"

namespace VornholtWidgets {

class FloatVecDescriptorGUI : public ParamDescriptorGUI {
public:
    FloatVecDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                          ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice, int count);

    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;

    // Every component reports here; the component's own bind is not used.
    void subParamChanged(const std::string& bind);

    const std::vector<std::shared_ptr<FloatDescriptorGUI>>& getComponents() const { return m_components; }
    wxStaticText* getNameLabel() const { return m_nameLabel; }

    // Labels of the components: "X", "Y", "Z", "W".
    static const std::vector<std::wstring> m_subLabels;

protected:
    // "min" and "max" as components, when they hold a vector of type V.
    template <class V>
    void getLimits(std::vector<float>& minimum, std::vector<float>& maximum) const;
    // Shows the vector in the components and keeps it.
    template <class V>
    void setHelper(const V& value);
    // set and changed of both vector types.
    template <class V>
    void setVector(const std::any& value);
    template <class V>
    void changedVector();
    // The vector of the components' values, from "default" for missing ones.
    template <class V>
    V collect() const;

    std::vector<std::shared_ptr<FloatDescriptorGUI>> m_components;
    int m_iCount;
    wxStaticText* m_nameLabel;
};

class FloatVec2DescriptorGUI : public FloatVecDescriptorGUI {
public:
    FloatVec2DescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                           ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice);
    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void changed() override;
};

class FloatVec3DescriptorGUI : public FloatVecDescriptorGUI {
public:
    FloatVec3DescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                           ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice);
    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void changed() override;
};

}  // namespace VornholtWidgets
