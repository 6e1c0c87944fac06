// The live host view: the current OpenGL context of the host's draw and the
// host's Ruby API. The host binding installs it at start-up (see
// installLiveHostView); it is the only place below the windows where the
// engine's and the layers' requests meet OpenGL and Ruby.
#pragma once

#include <string>
#include <vector>

#include "engine/HostView.h"

namespace inkwave {

class LiveHostView : public HostView {
public:
    bool viewportSize(int& width, int& height) override;
    bool readColour(int width, int height, unsigned char* rgb) override;
    bool readDepth(int width, int height, unsigned char* depth) override;
    bool readDepthFloat(int width, int height, float* depth) override;
    void logReadState() override;
    void viewSize(int& width, int& height) override;
    void writeImage(const std::string& utf8File, int width, int height) override;

    int selectedPage() override;
    float pageTime(int page, bool includeOwnDelay) override;
    int sceneStyleIndex(int scene) override;
    std::string selectedStyle() override;
    int styleIndex(const std::string& name) override;
    bool displayingShadows() override;
    bool displaying(const std::string& key) override;

    bool modelFolder(std::string& folder) override;
    bool resourceFolder(std::string& folder) override;
    std::string extensionFolder() override;
    bool temporaryFolder(std::string& folder) override;
    unsigned int hostMajorVersion() override;
    void log(const std::string& line) override;

    int aoEdition(std::string& moduleName) override;
    bool aoOffersPresets(const std::string& moduleName) override;
    bool aoPresets(const std::string& moduleName, std::vector<std::string>& presets) override;
    std::vector<std::string> aoRenderModes() override;
    std::vector<std::string> aoQualities() override;
    bool aoRenderStart(const std::string& moduleName, const std::string& outputFile,
                       const AORenderOptions& options, int rendererId, long long& started) override;
};

class LayerProcessor;

// The add-on's progress report as Ruby hands it over, passed on to the
// processor: Ruby true while the render is still wanted, else false.
unsigned long aoProgressReport(LayerProcessor& processor, unsigned long progress, unsigned long rendererId);

// Makes the live view the engine's default view (once per process is enough;
// again does no harm).
void installLiveHostView();

}  // namespace inkwave
