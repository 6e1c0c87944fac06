// The floating window that shows an animation export while it runs. Cancel,
// Escape and the close box ask the renderer to stop through the callback.
#pragma once

#include <functional>

#include "animation/AnimationProgressFrameGUI.h"

class AnimationProgressFrame : public AnimationProgressFrameGUI {
public:
    AnimationProgressFrame(wxWindow* parent, std::function<void()> stop);
    ~AnimationProgressFrame() override;

    // Gauge at tenths of a percent; the text and the percentage in the
    // status line ("Generating animation: 12.3%", with the decimal separator
    // of the language the texts are shown in).
    void updateProgress(float percent, const wxString& text);
    // An empty preview of this size (the run's frame aspect).
    void updatePreview(int width, int height);
    // The last finished frame.
    void updatePreview(const wxBitmap& bitmap);

    void setStopCallback(std::function<void()> stop) { m_stop = std::move(stop); }

    int gaugeValue() const;
    wxString statusText() const;
    wxSize previewSize() const;

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnStop(wxCommandEvent& event) override;

private:
    void onCharHook(wxKeyEvent& event);
    void cancel();

    std::function<void()> m_stop;
};
