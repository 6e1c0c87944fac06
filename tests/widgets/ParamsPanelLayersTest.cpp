// Every layer type's descriptor list becomes a working panel: an editor per
// bind, the layer's values shown and kept, and a screenshot per type.
#include <gtest/gtest.h>


#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "EveryLayerPanelSupport.h"
#include "widgets/params/BoolDescriptorGUI.h"
#include "widgets/params/ChoiceDescriptorGUI.h"
#include "widgets/params/ColorDescriptorGUI.h"
#include "widgets/params/FileDescriptorGUI.h"
#include "widgets/params/NumericDescriptorGUI.h"

using namespace VornholtWidgets;
using namespace widgets_test;

namespace {

// Adds nothing to EveryLayerPanelTest and only names these tests.
class LayerPanels : public EveryLayerPanelTest {};

}  // namespace

TEST_F(LayerPanels, EveryLayerTypeShowsEditsAndKeepsItsParameters) {
    // The lambda runs once per descriptor with its type and the editor the panel built; "panel_"
    // is the prefix handed to the helper.
    forEveryLayerPanel("panel_", [](const ParameterMap& d, const std::string& type, ParamDescriptorGUI& editor) {
        ParamDescriptorGUI* e = &editor;
        // Every type the layers declare has its real editor and control.
        if (type == "float") {
            EXPECT_TRUE(dynamic_cast<FloatDescriptorGUI*>(e));
        }
        if (type == "int") {
            EXPECT_TRUE(dynamic_cast<IntDescriptorGUI*>(e));
        }
        if (type == "bool") {
            EXPECT_TRUE(dynamic_cast<BoolDescriptorGUI*>(e));
        }
        if (type == "choice") {
            EXPECT_TRUE(dynamic_cast<ChoiceDescriptorGUI*>(e));
        }
        if (type == "color") {
            EXPECT_TRUE(dynamic_cast<ColorDescriptorGUI*>(e));
        }
        if (type == "file") {
            EXPECT_TRUE(dynamic_cast<FileDescriptorGUI*>(e));
        }
        if (type == "string") {
            EXPECT_TRUE(dynamic_cast<StringDescriptorGUI*>(e));
        }
        // A descriptor asking for a slider must get a numeric editor that made one, whatever its
        // type.
        std::string control;
        nk::get_param("control_type", d, control);
        if (control == "slider") {
            auto* numeric = dynamic_cast<NumericDescriptorGUI*>(e);
            ASSERT_TRUE(numeric);
            EXPECT_TRUE(numeric->getSlider());
        }
        // A descriptor without "visible" counts as visible, and its main widget must then be on
        // screen.
        bool visible = true;
        nk::get_param("visible", d, visible);
        if (visible) {
            EXPECT_TRUE(e->getMainWidget() && e->getMainWidget()->IsShownOnScreen());
        }
    });
    // Building and checking every layer panel fires no change callback.
    EXPECT_EQ(m_notifications, 0);
}
