// A host view for engine tests: a viewport of given size with a colour and a
// depth buffer, scenes with start times, named styles, display options,
// the extension's folders and a log.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <wx/image.h>

#include "engine/HostView.h"
#include "engine/Layer.h"

namespace inkwave {
namespace test {

// Stands in for the host: each read fails unless asked at exactly the fake's size, and counters
// record every read, log call and write request for tests to check.
class FakeHostView : public HostView {
public:
    FakeHostView(int width, int height) { resize(width, height); }

    void resize(int width, int height)
    {
        m_width = width;
        m_height = height;
        // Negative sizes clamp to 0, so a 0 x 0 or negative resize leaves both buffers empty.
        const size_t n = static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height));
        // Three bytes per pixel, all 100; depth starts at 1.0, so every pixel reads as background.
        m_colour.assign(n * 3, 100);
        m_depth.assign(n, 1.0f);
        // Also sets Layer's GL screen size back to 0, 0 whenever the fake's size changes.
        Layer::setScreenSizeGL(0, 0);
    }

    // Reports success even for a 0 x 0 viewport; a zero size is how tests show that no viewport is
    // open.
    bool viewportSize(int& width, int& height) override
    {
        width = m_width;
        height = m_height;
        return true;
    }
    bool readColour(int width, int height, unsigned char* rgb) override
    {
        // Counted before the size check, so failed reads are counted as well.
        ++m_colourReads;
        if (width != m_width || height != m_height) return false;
        std::copy(m_colour.begin(), m_colour.end(), rgb);
        return true;
    }
    bool readDepth(int width, int height, unsigned char* depth) override
    {
        ++m_depthReads;
        if (width != m_width || height != m_height) return false;
        // Truncates depth * 255: 1.0 gives 255, 0.5 gives 127.
        for (size_t i = 0; i < m_depth.size(); ++i) depth[i] = static_cast<unsigned char>(m_depth[i] * 255.0f);
        return true;
    }
    bool readDepthFloat(int width, int height, float* depth) override
    {
        ++m_depthReads;
        if (width != m_width || height != m_height) return false;
        std::copy(m_depth.begin(), m_depth.end(), depth);
        return true;
    }
    void logReadState() override { ++m_logs; }
    void viewSize(int& width, int& height) override
    {
        width = m_width;
        height = m_height;
    }
    // Renders a plain picture of the asked size, or of m_writtenSize when set.
    void writeImage(const std::string& file, int width, int height) override
    {
        // Records the asked size even when a fixed written size overrides it.
        m_writes.push_back({width, height});
        const int w = m_writtenWidth > 0 ? m_writtenWidth : width;
        const int h = m_writtenHeight > 0 ? m_writtenHeight : height;
        wxImage image(w, h);
        // The fixed colour 10, 20, 30 lets tests tell a written picture from the grey colour
        // buffer.
        image.SetRGB(wxRect(0, 0, w, h), 10, 20, 30);
        image.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG);
    }
    int selectedPage() override { return m_selectedPage; }
    float pageTime(int page, bool) override
    {
        // Out-of-range pages, including the -1 no-selection value, give -1.
        if (page < 0 || page >= static_cast<int>(m_pageTimes.size())) return -1.0f;
        return m_pageTimes[page];
    }
    std::string selectedStyle() override { return m_selectedStyle; }
    // Returns the first matching index, or -1 when the name is unknown.
    int styleIndex(const std::string& name) override
    {
        for (size_t i = 0; i < m_styles.size(); ++i)
            if (m_styles[i] == name) return static_cast<int>(i);
        return -1;
    }
    // std::map's operator[] inserts false for a missing key, so unset options read as off.
    bool displayingShadows() override { return m_options["DisplayShadows"]; }
    bool displaying(const std::string& key) override { return m_options[key]; }
    std::string extensionFolder() override { return m_extensionFolder; }
    // An empty folder makes the call fail and leaves the argument unchanged.
    bool temporaryFolder(std::string& folder) override
    {
        if (m_temporaryFolder.empty()) return false;
        folder = m_temporaryFolder;
        return true;
    }
    void log(const std::string& line) override { m_log.push_back(line); }

    // Shows the scene whose start time is `time` (what show_frame_at does).
    void showTime(float time)
    {
        // Exact float comparison; with repeated times the last match wins, and with none the
        // selection stays.
        for (size_t i = 0; i < m_pageTimes.size(); ++i)
            if (m_pageTimes[i] == time) m_selectedPage = static_cast<int>(i);
    }

    int m_width = 0, m_height = 0;
    std::vector<unsigned char> m_colour;
    std::vector<float> m_depth;
    int m_colourReads = 0;
    int m_depthReads = 0;  // byte and float reads together
    int m_logs = 0;
    std::vector<std::pair<int, int>> m_writes;
    // 0 means writeImage uses the asked size.
    int m_writtenWidth = 0, m_writtenHeight = 0;
    int m_selectedPage = -1;
    std::vector<float> m_pageTimes;
    std::string m_selectedStyle = "Default";
    std::vector<std::string> m_styles{"Default", "Sketchy"};
    std::map<std::string, bool> m_options;
    std::string m_extensionFolder, m_temporaryFolder;
    std::vector<std::string> m_log;
};

}  // namespace test
}  // namespace inkwave
