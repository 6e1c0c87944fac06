// Renders an animation along the host model's scenes: for each frame time the
// host shows the slide show there, the layer processor runs over the view, and
// the finished picture goes to the video writer or into a numbered PNG file.
// No threads: the product tool's timer advances the state machine one step a
// tick, starts the processor in state 2 and reports its progress in state 3.
#pragma once

#include <memory>
#include <string>

#include <wx/weakref.h>

#include "animation/AnimationProgressFrame.h"
#include "foundation/ParameterMap.h"

class animation_renderer_encoder_t;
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

    // The progress window is made only when the toolkit runs.
    explicit animation_renderer_t(wxWindow* parent);
    virtual ~animation_renderer_t();

    animation_renderer_t(const animation_renderer_t&) = delete;
    animation_renderer_t& operator=(const animation_renderer_t&) = delete;

    // Checks the scenes and the parameters and starts a run (messages for
    // what is wrong). Sizes are made even. A run that is going on is never
    // replaced: see refuseWhileRunning.
    void render(const ParameterMap& params, int width, int height);
    // True while a run produces frames (a run being stopped no longer does).
    bool running() const;
    // While a run goes on: brings its progress window forward, says why
    // nothing new starts, and answers true.
    bool refuseWhileRunning();
    // Opens the output and enters state 1.
    void start(int width, int height);
    // One step of the state machine; never throws.
    void doWork();
    // Ends the run: state 5, the window hidden, a video finished at once so
    // that it stays playable even when no tick follows.
    void stop();
    void setImage(std::shared_ptr<Image> image);
    // In state 3 keeps the percent and moves to 4 at 100 or more.
    bool renderingProgress(int percent);
    // Bits per second of the chosen rate; 0 for a PNG sequence.
    int getBitrate() const;
    static int bitrateFor(const ParameterMap& params);

    // Frames of a run are numbered 0 to lastFrameIndex (single precision, as
    // the frame times are computed).
    static int lastFrameIndex(float startTime, float endTime, int fps);
    static float frameTime(float startTime, float endTime, int fps, int index);
    // The frame rate of the parameters, clamped to the rates offered.
    static int frameRate(const ParameterMap& params);
    // "<output>_images/image000012.png"
    static std::string sequenceFile(const std::string& output, int index);
    // The size a video is written at: both sides scaled by one factor so
    // that neither exceeds what the encoders open, then made even.
    static void videoFrameSize(int& width, int& height);

    AnimationProgressFrame* progressFrame() const { return m_progressFrame; }
    int frameIndex() const { return m_frameIndex; }
    const ParameterMap& parameters() const { return m_params; }

    int m_state;

private:
    // False (with the reason) when the frame could not be written.
    bool writeFrame(std::string& reason);
    void finishRun(bool completed);
    // Stops the run at its first write failure: logged and shown.
    void failRun(const std::string& reason);
    void showProgress(float percent, const char* text);
    void openOutputFolder();

    // Owned by the toolkit (destroyed with its parent window).
    wxWeakRef<AnimationProgressFrame> m_progressFrame;
    float m_startTime;
    float m_endTime;
    int m_frameIndex;
    int m_progress;
    std::shared_ptr<animation_renderer_encoder_t> m_encoder;
    ParameterMap m_params;
    std::shared_ptr<Image> m_image;
};

}  // namespace inkwave
