#include "animation/animation_renderer.h"

#include "engine/Image.h"

namespace inkwave {

animation_renderer_t::animation_renderer_t(ExtensionModel* model, wxWindow* parent)
    : m_iState(StateIdle), m_iProgress(0), m_model(model), m_parent(parent)
{
}

animation_renderer_t::~animation_renderer_t() = default;

void animation_renderer_t::doWork()
{
    switch (m_iState) {
    case StateFrameShown:
        m_iProgress = 0;
        m_iState = StateRendering;
        break;
    case StateFrameReady:
        // No frame writer in this build: the frame ends the render.
        m_image.reset();
        m_iState = StateIdle;
        break;
    case StateStopping:
        m_image.reset();
        m_iState = StateIdle;
        break;
    default:
        break;
    }
}

bool animation_renderer_t::renderingProgress(int percent)
{
    if (m_iState == StateRendering) {
        m_iProgress = percent;
        if (percent >= 100) m_iState = StateFrameReady;
    }
    return true;
}

void animation_renderer_t::setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }

void animation_renderer_t::stop() { m_iState = StateStopping; }

}  // namespace inkwave
