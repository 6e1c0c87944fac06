// What the engine asks of the host's view: the OpenGL viewport of the current
// draw (size, colour, depth) and the few host queries the processor makes
// about scenes, styles and display options.
//
// The live implementation reads the current OpenGL context and calls the
// host's Ruby API; it is the only place in the engine that does. Tests and
// tools install their own view to hand in pictures and depth directly.
#pragma once

#include <memory>
#include <string>

namespace inkwave {

class HostView {
public:
    virtual ~HostView() = default;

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

    // Index of the selected scene page, -1 when none.
    virtual int selectedPage() = 0;
    // Start time of a scene page (see getPageTime), -1 when there is no such page.
    virtual float pageTime(int page, bool includeOwnDelay) = 0;
    // Name of the selected style; empty when there is none.
    virtual std::string selectedStyle() = 0;
    // Position of the first style of that name, -1 when none.
    virtual int styleIndex(const std::string& name) = 0;
    // "DisplayShadows" of the model's shadow info; true only for Ruby true.
    virtual bool displayingShadows() = 0;
    // A rendering option of the model; true only for Ruby true.
    virtual bool displaying(const std::string& key) = 0;
    // Folder of the active model's file (UTF-8); false when the model has no path.
    virtual bool modelFolder(std::string& folder) { (void)folder; return false; }
};

// The view the engine talks to: the live host unless another one is installed.
HostView& hostView();
// Installs a view; an empty pointer puts the live host back.
void setHostView(std::shared_ptr<HostView> view);

}  // namespace inkwave
