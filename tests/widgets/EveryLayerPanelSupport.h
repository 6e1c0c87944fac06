#pragma once
// The panel of every layer type in turn, as the editor window builds it from
// the layer's descriptor list and values.

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ParamsPanelSupport.h"
#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "foundation/ParameterCompare.h"

namespace widgets_test {

class EveryLayerPanelTest : public PanelTest {
protected:
    // What a test checks of one described bind: its descriptor, its type and
    // the editor the panel made for it.
    typedef std::function<void(const ParameterMap& descriptor, const std::string& type,
                               VornholtWidgets::ParamDescriptorGUI& editor)>
        EditorCheck;

    // Shows each of the 21 layer types' panels with the layer's own values,
    // hands every described bind's editor to `check`, then expects the
    // panel's values to be the layer's and writes a screenshot
    // "<prefix>NN_<layer name>".
    void forEveryLayerPanel(const std::string& prefix, const EditorCheck& check)
    {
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
                std::shared_ptr<VornholtWidgets::ParamDescriptorGUI> e = m_panel->getEditor(bind);
                ASSERT_TRUE(e);
                check(d, type, *e);
            }
            // The panel's map is the layer's map: every described value equal.
            EXPECT_TRUE(nk::equal(m_panel->getParameters(false), layer->getParameters(),
                                  nk::ParameterMapVector(descriptors), false));
            std::string name = prefix + std::string(code < 10 ? "0" : "") + std::to_string(code) + "_";
            for (char c : layer->getName()) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            EXPECT_FALSE(inkwave_test::screenshot(m_frame, name).empty());
        }
    }
};

}  // namespace widgets_test
