// What the windows and the animation export ask of the host application:
// the settings it keeps, its log and usage events, the extension's folders,
// help, its own windows around a modal dialog, the scenes of the active model
// and the view, and opening a folder on the desktop.
//
// It lives beside the engine's HostView so that every floor above the engine
// (widgets, editor, animation) reaches the host through it and none includes
// the host binding. The host binding installs its Ruby implementation at
// start-up; with nothing installed every request has the answer of "no
// host", so the windows run and are tested without Ruby.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/ParameterMap.h"

namespace inkwave {

class HostApp {
public:
    virtual ~HostApp() = default;

    // ---- the extension ----

    // The settings kept from one run of the host to the next (written when
    // the host quits); null when there is no host.
    virtual ParameterMap* settings() { return nullptr; }
    // One line in the extension's log.
    virtual void log(const std::string& line) { (void)line; }
    // Queues a usage event; never fails towards the caller.
    virtual void usageEvent(const std::string& type, const std::string& extra)
    {
        (void)type;
        (void)extra;
    }
    // The installation folder (icons, pictures, presets), the user's data
    // folder and the videos folder in it (UTF-8); empty when there is no host.
    virtual std::string extensionFolder() { return std::string(); }
    virtual std::string dataFolder() { return std::string(); }
    virtual std::string videosFolder() { return std::string(); }
    // The user's documents folder (UTF-8): where a file dialog starts before
    // the user has chosen a folder of that kind; empty when there is no host.
    virtual std::string documentsFolder() { return std::string(); }
    // Opens the online help.
    virtual void showHelp() {}
    // The host's own windows: disabled before a modal dialog, enabled after.
    virtual void enableHostWindows(bool enable) { (void)enable; }

    // ---- the active model and its view ----

    // Asks the host to redraw its view.
    virtual void redraw() {}
    // Size of the host's view in pixels; false when there is no view or it
    // answers no size that fits an int.
    virtual bool viewSize(int& width, int& height)
    {
        (void)width;
        (void)height;
        return false;
    }
    // Folder of the model's file (UTF-8); false when the model has no file.
    virtual bool modelFolder(std::string& folder)
    {
        (void)folder;
        return false;
    }
    // The model's scenes, in order.
    virtual int sceneCount() { return 0; }
    virtual std::vector<std::string> sceneNames() { return {}; }
    // Length in seconds of the model's slide show; 0 without one.
    virtual double slideshowTime() { return 0.0; }
    // Start time in seconds of a scene in the slide show (with `end`, its
    // own delay added); -1 when there is no such scene.
    virtual float sceneTime(int scene, bool end)
    {
        (void)scene;
        (void)end;
        return -1.0f;
    }
    // Shows the slide-show frame at a time in seconds.
    virtual void showSceneTime(float seconds) { (void)seconds; }

    // ---- the desktop ----

    // Shows a folder in the desktop's file manager.
    virtual void openFolder(const std::string& folder) { (void)folder; }
};

// The host the windows talk to: the one installed, else one of no host.
HostApp& hostApp();
// Installs the host; an empty pointer puts "no host" back.
void setHostApp(std::shared_ptr<HostApp> host);

}  // namespace inkwave
