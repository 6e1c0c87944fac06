// What the engine and the layers ask of the host: the OpenGL viewport of the
// current draw (size, colour, depth), the scenes, styles and display options
// of the active model, the folders and the log of the extension, and the
// ambient-occlusion add-on's calls.
//
// The host binding installs its live implementation at start-up; nothing
// below the host reads OpenGL state or calls the host's Ruby itself. Tests
// and tools install their own view to hand in pictures and answers directly.
// Every request but the reads of the viewport has an answer of "no host":
// no model, no scenes, no add-on, no folders.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace inkwave {

// The settings of one render of the ambient-occlusion add-on, in the order
// the add-on receives them.
struct AORenderOptions {
    int width = 0;
    int height = 0;
    std::string preset;  // sent when not empty
    // The settings below are sent only with this set.
    bool parameters = false;
    int renderMode = -1;  // sent when not -1
    float occlusionDistance = 0.0f;
    float lensRadius = 0.0f;
    float bumpScale = 0.0f;
    float background[3] = {1.0f, 1.0f, 1.0f};
    int quality = 0;
    bool shadowEnabled = true;
    float shadowContrast = 0.0f;
    float shadowSoftness = 0.0f;
    float opacity = 0.0f;
    float gain = 0.0f;
    bool cutsEnabled = true;
};

class HostView {
public:
    virtual ~HostView() = default;

    // ---- the viewport of the current draw ----

    // OpenGL viewport width and height (GL_VIEWPORT); false when no context
    // is current.
    virtual bool viewportSize(int& width, int& height) = 0;
    // Reads width x height pixels from (0, 0) of the back buffer, bottom row
    // first, one byte per channel, rows packed. False when it cannot.
    virtual bool readColour(int width, int height, unsigned char* rgb) = 0;
    virtual bool readDepth(int width, int height, unsigned char* depth) = 0;
    virtual bool readDepthFloat(int width, int height, float* depth) = 0;
    // Writes the OpenGL read state to the log (one line per value).
    virtual void logReadState() = 0;

    // Size of the host's view in the host's own terms (vpwidth, vpheight).
    virtual void viewSize(int& width, int& height) = 0;
    // Asks the host to render its view at width x height into a picture file.
    virtual void writeImage(const std::string& utf8File, int width, int height) = 0;

    // ---- scenes, styles and display options of the active model ----

    // Index of the selected scene page, -1 when none.
    virtual int selectedPage() { return -1; }
    // Start time in seconds of a scene page in the host's slide show (with
    // `includeOwnDelay` the page's own delay counts); -1 when there is no
    // such page or no model.
    virtual float pageTime(int page, bool includeOwnDelay)
    {
        (void)page;
        (void)includeOwnDelay;
        return -1.0f;
    }
    // Position among the model's styles of the style scene `scene` (from 1)
    // uses; -1 when the scene or its style is missing.
    virtual int sceneStyleIndex(int scene)
    {
        (void)scene;
        return -1;
    }
    // Name of the selected style; empty when there is none.
    virtual std::string selectedStyle() { return std::string(); }
    // Position of the first style of that name, -1 when none.
    virtual int styleIndex(const std::string& name)
    {
        (void)name;
        return -1;
    }
    // "DisplayShadows" of the model's shadow info; true only for Ruby true.
    virtual bool displayingShadows() { return false; }
    // A rendering option of the model; true only for Ruby true.
    virtual bool displaying(const std::string& key)
    {
        (void)key;
        return false;
    }

    // ---- folders, version and log of the extension ----

    // Folder of the active model's file (UTF-8); false when the model has no path.
    virtual bool modelFolder(std::string& folder)
    {
        (void)folder;
        return false;
    }
    // The host's resource folder (get_resource_path of ""), as the host
    // answers it; false when the host gives none.
    virtual bool resourceFolder(std::string& folder)
    {
        (void)folder;
        return false;
    }
    // The extension's installation folder (UTF-8); empty before start-up.
    virtual std::string extensionFolder() { return std::string(); }
    // The extension's temporary folder (UTF-8); false before start-up.
    virtual bool temporaryFolder(std::string& folder)
    {
        (void)folder;
        return false;
    }
    // Major version of the host; 0 when unknown.
    virtual unsigned int hostMajorVersion() { return 0; }
    // One line in the extension's log.
    virtual void log(const std::string& line) { (void)line; }

    // ---- the ambient-occlusion add-on ----

    // The installed edition of the add-on: 2 Ex, 1 Pro, 0 Lite, -1 none. On
    // success `moduleName` names the edition's module and the add-on has
    // been handed this extension's client name.
    virtual int aoEdition(std::string& moduleName)
    {
        (void)moduleName;
        return -1;
    }
    // Whether the edition's module offers presets.
    virtual bool aoOffersPresets(const std::string& moduleName)
    {
        (void)moduleName;
        return false;
    }
    // The edition's presets (file names), appended; false when it offers none.
    virtual bool aoPresets(const std::string& moduleName, std::vector<std::string>& presets)
    {
        (void)moduleName;
        (void)presets;
        return false;
    }
    // The add-on's colour modes and qualities, by label.
    virtual std::vector<std::string> aoRenderModes() { return {}; }
    virtual std::vector<std::string> aoQualities() { return {}; }
    // Starts a render of the model into `outputFile`; the add-on reports its
    // progress under `rendererId`. False when the add-on's answer is not a
    // number; otherwise `started` holds it (below 0: refused).
    virtual bool aoRenderStart(const std::string& moduleName, const std::string& outputFile,
                               const AORenderOptions& options, int rendererId, long long& started)
    {
        (void)moduleName;
        (void)outputFile;
        (void)options;
        (void)rendererId;
        (void)started;
        return false;
    }
};

// The view the engine talks to: the one installed with setHostView, else the
// host binding's own, else a view of no host at all (no viewport, no model).
HostView& hostView();
// Installs a view; an empty pointer puts the default back.
void setHostView(std::shared_ptr<HostView> view);
// The host binding's own view, used whenever no other view is installed.
void setDefaultHostView(std::shared_ptr<HostView> view);

}  // namespace inkwave
