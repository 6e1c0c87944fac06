// Every layer type's descriptor list becomes a working panel: an editor per
// bind, the layer's values shown and kept, and a screenshot per type.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "foundation/ParameterCompare.h"
#include "ParamsPanelSupport.h"
#include "widgets/params/BoolDescriptorGUI.h"
#include "widgets/params/ChoiceDescriptorGUI.h"
#include "widgets/params/ColorDescriptorGUI.h"
#include "widgets/params/FileDescriptorGUI.h"
#include "widgets/params/NumericDescriptorGUI.h"

using namespace VornholtWidgets;
using namespace widgets_test;

namespace {

std::string fileNameOf(int code, const std::string& name)
{
    std::string out = "panel_" + std::string(code < 10 ? "0" : "") + std::to_string(code) + "_";
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

class LayerPanels : public PanelTest {};

}  // namespace

TEST_F(LayerPanels, EveryLayerTypeShowsEditsAndKeepsItsParameters) {
    inkwave::LayerInfo::init();
    inkwave::LayerStack stack;
    for (int code = 1; code <= 21; ++code) {
        std::shared_ptr<inkwave::Layer> layer = stack.createLayer(code, code);
        ASSERT_TRUE(layer);
        SCOPED_TRACE(layer->getName());
        const std::vector<ParameterMap>& descriptors = layer->getParameterDescriptors();
        m_panel->setDescriptors(descriptors, layer->getParameters());
        showPanel();

        for (const ParameterMap& d : descriptors) {
            std::string bind, type;
            nk::get_param("bind", d, bind);
            nk::get_param("type", d, type);
            SCOPED_TRACE(bind);
            std::shared_ptr<ParamDescriptorGUI> e = m_panel->getEditor(bind);
            ASSERT_TRUE(e);
            // Every type the layers declare has its real editor and control.
            if (type == "float") {
                EXPECT_TRUE(dynamic_cast<FloatDescriptorGUI*>(e.get()));
            }
            if (type == "int") {
                EXPECT_TRUE(dynamic_cast<IntDescriptorGUI*>(e.get()));
            }
            if (type == "bool") {
                EXPECT_TRUE(dynamic_cast<BoolDescriptorGUI*>(e.get()));
            }
            if (type == "choice") {
                EXPECT_TRUE(dynamic_cast<ChoiceDescriptorGUI*>(e.get()));
            }
            if (type == "color") {
                EXPECT_TRUE(dynamic_cast<ColorDescriptorGUI*>(e.get()));
            }
            if (type == "file") {
                EXPECT_TRUE(dynamic_cast<FileDescriptorGUI*>(e.get()));
            }
            if (type == "string") {
                EXPECT_TRUE(dynamic_cast<StringDescriptorGUI*>(e.get()));
            }
            std::string control;
            nk::get_param("control_type", d, control);
            if (control == "slider") {
                auto* numeric = dynamic_cast<NumericDescriptorGUI*>(e.get());
                ASSERT_TRUE(numeric);
                EXPECT_TRUE(numeric->getSlider());
            }
            bool visible = true;
            nk::get_param("visible", d, visible);
            if (visible) {
                EXPECT_TRUE(e->getMainWidget() && e->getMainWidget()->IsShownOnScreen());
            }
        }
        // The panel's map is the layer's map: every described value equal.
        EXPECT_TRUE(nk::equal(m_panel->getParameters(false), layer->getParameters(),
                              nk::ParameterMapVector(descriptors), false));
        EXPECT_FALSE(inkwave_test::screenshot(m_frame, fileNameOf(code, layer->getName())).empty());
    }
    EXPECT_EQ(m_notifications, 0);
}
