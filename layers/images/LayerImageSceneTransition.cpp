/*
 * Builds a transition between two scenes. The host's view time moves from the first scene's time
 * towards the second's, and each captured view is laid over a copy of the working image. Its
 * opacity moves from a start value to an end value. Each step sets m_fFrameTime (and m_iStyle) for
 * a view read at a later step and returns 3 until the accumulation is done. m_accumulated and
 * m_styleMix carry the pictures between steps. In "blend" style mix each frame takes two steps,
 * one per scene style, and the two views are mixed before being laid down.
 */
#include "layers/images/LayerImageSceneTransition.h"

#include <string>
#include <utility>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "engine/HostView.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"

namespace inkwave {

std::vector<ParameterMap> LayerImageSceneTransition::m_parameterDescriptors;

namespace {

using descriptors::Choices;

// A float field with a slider's length but edited as a plain field.
ParameterMap opacityField(const char* bind, const char* label, float def)
{
    ParameterMap d = descriptors::number(bind, label, def, 0.0f, 1.0f, false);
    d["slider_size"] = Layer::m_iParamDescriptorsSliderWidth;
    return d;
}

// Views of one transition step at most; more would only be host redraws
// without end.
const int kMaxSteps = 100000;

}  // namespace

LayerImageSceneTransition::LayerImageSceneTransition(int id) : LayerImage(id)
{
    m_iType = 13;
    m_accumulated.reset();
    m_styleMix.reset();
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerImageSceneTransition::getParameterDescriptors()), false,
                    true);
}

LayerImageSceneTransition::~LayerImageSceneTransition()
{
    m_styleMix.reset();
    m_accumulated.reset();
}

std::vector<ParameterMap>& LayerImageSceneTransition::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerImage::getParameterDescriptors();
    m_parameterDescriptors.push_back(descriptors::integer("scene_1", "Scene 1", 1, 1, 1000));
    m_parameterDescriptors.push_back(descriptors::integer("scene_2", "Scene 2", 2, 1, 1000));
    // The field offers 2 to 100 steps, while process itself accepts 1 to kMaxSteps.
    m_parameterDescriptors.push_back(descriptors::integer("steps", "Steps", 10, 2, 100));
    Choices modes;
    const char* const labels[] = {"Normal", "Overlay", "Multiply", "Add",
                                  "Subtract", "Difference", "Hard light", "Screen"};
    const char* const values[] = {"normal", "overlay", "multiply", "add",
                                  "subtract", "difference", "hard_light", "screen"};
    for (int i = 0; i < 8; ++i)
        modes.emplace_back(layerText(labels[i]), values[i]);
    m_parameterDescriptors.push_back(descriptors::choice("transition_blend_mode", "Transition blend mode", "normal", modes));
    m_parameterDescriptors.push_back(opacityField("transition_start_opacity", "Transition start opacity", 0.2f));
    m_parameterDescriptors.push_back(opacityField("transition_end_opacity", "Transition end opacity", 0.5f));
    m_parameterDescriptors.push_back(descriptors::choice("style_mix_mode", "Style mix mode", "default",
                                                 Choices{{layerText("Default"), "default"},
                                                         {layerText("Blend"), "blend"}}));
    return m_parameterDescriptors;
}

int LayerImageSceneTransition::getRequiredSteps() const
{
    int steps = 0;
    nk::get_param("steps", m_parameters, steps);
    std::string mix;
    nk::get_param("style_mix_mode", m_parameters, mix);
    // For 10 steps this gives 11, or 22 with "blend".
    return mix == "blend" ? 2 * steps + 2 : steps + 1;
}

int LayerImageSceneTransition::styleIndexOfScene(int scene)
{
    return hostView().sceneStyleIndex(scene);
}

int LayerImageSceneTransition::process(std::shared_ptr<Image>& image, int step)
{
    m_error.clear();
    if (!image)
        Layer::initImageFromViewport(image, false, false, false);
    if (step == 0) {
        // A new run asks afresh (see LayerImageScene).
        m_fFrameTime = -1.0f;
        m_iStyle = -1;
    }

    int scene1 = 1, scene2 = 1, steps = 0;
    nk::get_param("scene_1", m_parameters, scene1);
    nk::get_param("scene_2", m_parameters, scene2);
    nk::get_param("steps", m_parameters, steps);
    std::string mix;
    nk::get_param("style_mix_mode", m_parameters, mix);
    const bool blendStyles = mix == "blend";

    // Scenes are 1-based, and one below 1 gives -1, which fails the check. The second time must
    // also exceed the first by more than the float epsilon.
    const float t1 = scene1 >= 1 ? hostView().pageTime(scene1 - 1, true) : -1.0f;
    const float t2 = scene2 >= 1 ? hostView().pageTime(scene2 - 1, false) : -1.0f;
    // Steps below 1 would divide by zero; a count beyond any use is refused too.
    if (t2 < 0.0f || t1 < 0.0f || t2 - t1 <= 1.1920929e-7f || steps < 1 || steps > kMaxSteps) {
        m_error = layerText("Unable to get scene transition");
        return 2;
    }

    m_iStyle = -1;
    // c is the frame index: each step, or each pair of steps with "blend". With "blend", even
    // steps ask for the first scene's style and odd steps for the second's.
    int c = step;
    if (blendStyles) {
        c = step / 2;
        m_iStyle = styleIndexOfScene(step % 2 == 1 ? scene2 : scene1);
    }

    const float s = static_cast<float>(steps);
    // Time moves linearly from t1 by frame. With t1 0, t2 10 and 10 steps, c 3 gives 3, and c 11
    // would give 11 and is clamped to t2.
    float time = t1 + (t2 - t1) * (static_cast<float>(c) / s);
    if (!(time < t2))
        time = t2;
    m_fFrameTime = time;

    if (step != 0) {
        // v grows with c over steps + 1, so opacity moves from start towards end. With start 0.2,
        // end 0.5, 10 steps and c 1, v is 1/11 and opacity about 0.227.
        const float v = static_cast<float>(c) / (s + 1.0f);
        float start = 0.0f, end = 1.0f;
        nk::get_param("transition_start_opacity", m_parameters, start);
        nk::get_param("transition_end_opacity", m_parameters, end);
        const float opacity = (end - start) * v + start;
        std::string mode;
        nk::get_param("transition_blend_mode", m_parameters, mode);

        if (step == 1) {
            // Step 1 starts the accumulation from a copy, so the working image stays as it came in
            // until the end.
            m_accumulated = image ? std::make_shared<Image>(*image) : std::shared_ptr<Image>();
            std::shared_ptr<Image> view;
            initImageFromViewport(view);
            if (combineImage(m_accumulated, view, mode, opacity) == 2)
                return 2;
            if (blendStyles)
                initImageFromViewport(m_styleMix);
        } else if (!blendStyles) {
            std::shared_ptr<Image> view;
            initImageFromViewport(view);
            if (combineImage(m_accumulated, view, mode, opacity) == 2)
                return 2;
        } else if (step % 2 == 1) {
            // Odd steps in "blend" mode only refresh m_styleMix from the view; nothing is laid
            // down.
            initImageFromViewport(m_styleMix);
        } else {
            std::shared_ptr<Image> view;
            initImageFromViewport(view);
            // Even steps mix the new view over m_styleMix in normal mode at opacity v squared. For
            // c 5 of 10 steps, v is 5/11 and the opacity about 0.21. The mix is then laid down
            // like a plain frame.
            if (combineImage(m_styleMix, view, "normal", v * v) == 2)
                return 2;
            if (combineImage(m_accumulated, m_styleMix, mode, opacity) == 2)
                return 2;
        }
    }

    // Once the frame index reaches steps + 1, the accumulation is blended over the working image
    // with the layer's own settings and children. The state is then released, so the next run
    // starts empty.
    if (c == steps + 1) {
        if (combineImage(image, m_accumulated) == 2)
            return 2;
        m_iStyle = -1;
        m_styleMix.reset();
        m_accumulated.reset();
        return 1;
    }
    // Returns 3 because more steps follow.
    return 3;
}

}  // namespace inkwave
