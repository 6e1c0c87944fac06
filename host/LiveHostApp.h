// The host application as the windows and the animation export see it,
// answered by the extension object and the host's Ruby API. The host binding
// installs it at start-up (installLiveHostApp).
#pragma once

#include <string>
#include <vector>

#include "engine/HostApp.h"

namespace inkwave {

class LiveHostApp : public HostApp {
public:
    ParameterMap* settings() override;
    void log(const std::string& line) override;
    void usageEvent(const std::string& type, const std::string& extra) override;
    std::string extensionFolder() override;
    std::string dataFolder() override;
    std::string videosFolder() override;
    std::string documentsFolder() override;
    void showHelp() override;
    void enableHostWindows(bool enable) override;

    void redraw() override;
    bool viewSize(int& width, int& height) override;
    bool modelFolder(std::string& folder) override;
    int sceneCount() override;
    std::vector<std::string> sceneNames() override;
    double slideshowTime() override;
    float sceneTime(int scene, bool end) override;
    void showSceneTime(float seconds) override;

    void openFolder(const std::string& folder) override;
};

// Makes the live host the windows' host (again does no harm).
void installLiveHostApp();

}  // namespace inkwave
