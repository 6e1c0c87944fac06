// Frame-by-frame animation renderer of one model record. Only its idle
// behaviour exists so far: the export dialog that starts a render is not
// part of this build, so the renderer stays in state 0 unless driven.
#pragma once

#include <memory>

class ExtensionModel;
class wxWindow;

namespace inkwave {

class Image;

class animation_renderer_t {
public:
    enum State {
        StateIdle = 0,
        StateShowFrame = 1,
        StateFrameShown = 2,
        StateRendering = 3,
        StateFrameReady = 4,
        StateStopping = 5,
        StateError = 6,
    };

    animation_renderer_t(ExtensionModel* model, wxWindow* parent);
    ~animation_renderer_t();

    // One step of the state machine.
    void doWork();
    // In state 3 keeps the percent and moves to 4 at 100 or more.
    bool renderingProgress(int percent);
    void setImage(std::shared_ptr<Image> image);
    void stop();

    int m_iState;
    int m_iProgress;
    ExtensionModel* m_model;
    wxWindow* m_parent;
    std::shared_ptr<Image> m_image;
};

}  // namespace inkwave
