// The modal dialog that sets up an animation export. It edits a copy of a
// parameter map under seven key names the caller gives; the caller reads
// m_params back when ShowModal answers wxID_OK (Start).
#pragma once

#include <string>
#include <vector>

#include "animation/AnimationDialogGUI.h"
#include "foundation/ParameterMap.h"

class AnimationDialog : public AnimationDialogGUI {
public:
    struct Resolution {
        std::string label;
        int width;
        int height;
    };
    struct Quality {
        std::string label;
        float value;
    };
    struct Bitrate {
        std::string label;
        int bitsPerSecond;
    };

    AnimationDialog(wxWindow* parent, const ParameterMap& params);

    void setParmBinds(const std::string& resolution, const std::string& quality, const std::string& frameRate,
                      const std::string& bitrate, const std::string& startScene, const std::string& endScene,
                      const std::string& file);
    void addResolution(const std::string& label, int width, int height);
    void addQuality(const std::string& label, float value);
    void addBitrate(const std::string& label, int bitsPerSecond);

    // Fills the controls, runs the dialog and reads the controls back (also
    // after Cancel).
    int ShowModal() override;

    static std::string getDefaultVideoFilename() { return "video.mov"; }
    // The host view's size under the resolution key.
    void initResolutionFromViewport(ParameterMap& params) const;

    void updateControls();
    void updateParams();

    ParameterMap m_params;

protected:
    void OnPredefinedResChoice(wxCommandEvent& event) override;
    void OnGetViewportSize(wxCommandEvent& event) override;
    void OnBrowse(wxCommandEvent& event) override;

private:
    void updateResolution();
    void updateQuality();
    void updateScenes();

    std::string m_resolutionKey;
    std::string m_qualityKey;
    std::string m_frameRateKey;
    std::string m_bitrateKey;
    std::string m_startSceneKey;
    std::string m_endSceneKey;
    std::string m_fileKey;
    std::vector<Resolution> m_resolutions;
    std::vector<Quality> m_qualities;
    std::vector<Bitrate> m_bitrates;
};
