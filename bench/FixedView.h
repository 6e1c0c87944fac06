#pragma once
// A host view that hands in one fixed capture (colour and depth) of any size,
// so that processor benchmarks run without OpenGL.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/HostView.h"

namespace benchview {

class FixedView : public inkwave::HostView {
public:
    // rgb: width * height * 3 bytes; depth: width * height values in [0, 1].
    FixedView(int width, int height, std::vector<unsigned char> rgb, std::vector<float> depth)
        : m_iWidth(width), m_iHeight(height), m_colour(std::move(rgb)), m_depth(std::move(depth))
    {
    }
    bool viewportSize(int& w, int& h) override { w = m_iWidth; h = m_iHeight; return true; }
    bool readColour(int, int, unsigned char* rgb) override { std::copy(m_colour.begin(), m_colour.end(), rgb); return true; }
    bool readDepth(int, int, unsigned char* d) override
    {
        for (size_t i = 0; i < m_depth.size(); ++i) d[i] = static_cast<unsigned char>(m_depth[i] * 255.0f);
        return true;
    }
    bool readDepthFloat(int, int, float* d) override { std::copy(m_depth.begin(), m_depth.end(), d); return true; }
    void logReadState() override {}
    void viewSize(int& w, int& h) override { w = m_iWidth; h = m_iHeight; }
    void writeImage(const std::string&, int, int) override {}
    int selectedPage() override { return -1; }
    float pageTime(int, bool) override { return -1.0f; }
    std::string selectedStyle() override { return "Default"; }
    int styleIndex(const std::string&) override { return 0; }
    bool displayingShadows() override { return false; }
    bool displaying(const std::string&) override { return false; }
    bool resourceFolder(std::string& folder) override
    {
        folder = m_resourceFolder;
        return !folder.empty();
    }
    std::string extensionFolder() override { return m_extensionFolder; }

    int m_iWidth, m_iHeight;
    std::vector<unsigned char> m_colour;
    std::vector<float> m_depth;
    // Where installed pictures ("<extension>/Images") and the host's styles
    // ("<resource>/../../Styles") are found; empty: none.
    std::string m_extensionFolder;
    std::string m_resourceFolder;
};

}  // namespace benchview
