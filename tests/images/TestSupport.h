#pragma once
// Helpers of the image-layer tests: small pictures, a host view that hands
// out a fixed picture, and a temporary folder.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/Layer.h"

namespace testsupport {

inline std::shared_ptr<inkwave::Image> solid(int w, int h, int channels, std::vector<unsigned char> pixel)
{
    auto image = std::make_shared<inkwave::Image>(w, h, channels);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < channels; ++c) image->m_pData[i * channels + c] = pixel[c];
    return image;
}

inline std::vector<unsigned char> pixelAt(const inkwave::Image& image, int x, int y)
{
    const unsigned char* p = image.m_pData + (y * image.m_iWidth + x) * image.m_iChannels;
    return std::vector<unsigned char>(p, p + image.m_iChannels);
}

// Hands out a picture of one colour (and optionally a picture per call of
// readColour, to tell captures apart). Every other request goes to `Base`:
// the plain view answers "no host", the live view asks the host's Ruby.
template <class Base>
class FixedViewOn : public Base {
public:
    FixedViewOn(int w, int h, unsigned char grey) : m_w(w), m_h(h), m_grey(grey) {}
    bool viewportSize(int& w, int& h) override
    {
        w = m_w;
        h = m_h;
        return true;
    }
    bool readColour(int w, int h, unsigned char* rgb) override
    {
        ++m_captures;
        if (m_fail)
            return false;
        for (int i = 0; i < w * h * 3; ++i) rgb[i] = m_grey;
        return true;
    }
    bool readDepth(int w, int h, unsigned char* depth) override
    {
        for (int i = 0; i < w * h; ++i) depth[i] = 255;
        return true;
    }
    bool readDepthFloat(int w, int h, float* depth) override
    {
        for (int i = 0; i < w * h; ++i) depth[i] = 1.0f;
        return true;
    }
    void logReadState() override {}
    void viewSize(int& w, int& h) override { viewportSize(w, h); }
    // The host's own render at an explicit size: the same grey, as PNG.
    void writeImage(const std::string& file, int w, int h) override
    {
        ++m_captures;
        if (m_fail || w <= 0 || h <= 0)
            return;
        wxImage picture(w, h, false);
        std::fill(picture.GetData(), picture.GetData() + static_cast<size_t>(w) * h * 3, m_grey);
        picture.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG);
    }
    bool modelFolder(std::string& folder) override
    {
        if (m_modelFolder.empty())
            return Base::modelFolder(folder);
        folder = m_modelFolder;
        return true;
    }

    int m_w, m_h;
    std::string m_modelFolder;
    unsigned char m_grey;
    int m_captures = 0;
    bool m_fail = false;
};

using FixedView = FixedViewOn<inkwave::HostView>;

// Makes `view` the host view for the object's lifetime, with the run size
// taken afresh from it; on the way out (also when an assertion ends a test
// early) no view is left behind for the next test.
class HostViewInUse {
public:
    explicit HostViewInUse(std::shared_ptr<inkwave::HostView> view)
    {
        inkwave::setHostView(std::move(view));
        inkwave::Layer::setScreenSizeGL(0, 0);
    }
    ~HostViewInUse()
    {
        inkwave::setHostView(nullptr);
        inkwave::Layer::setScreenSizeGL(0, 0);
    }
    HostViewInUse(const HostViewInUse&) = delete;
    HostViewInUse& operator=(const HostViewInUse&) = delete;
};

class TempFolder {
public:
    explicit TempFolder(const char* tag)
    {
        char name[96];
        std::snprintf(name, sizeof(name), "inkwave-%s-%d", tag, static_cast<int>(::getpid()));
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A PNG of w x h; pixel(x, yFromTop) gives its RGB.
template <class F>
bool writePng(const std::string& file, int w, int h, F pixel)
{
    wxImage picture(w, h, false);
    unsigned char* d = picture.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::vector<unsigned char> p = pixel(x, y);
            for (int c = 0; c < 3; ++c) d[(y * w + x) * 3 + c] = p[c];
        }
    return picture.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG);
}

}  // namespace testsupport
