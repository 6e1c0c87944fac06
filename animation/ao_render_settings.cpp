/*
 * Copies three static tables and two mode names into the global option vectors in row order, so an
 * index into a vector is the row's place in its list. The last resolution and quality rows are
 * "Custom" with -1 in place of numbers, and the last bit rate is "Uncompressed" with 0 bits per
 * second; readers of the vectors must treat these as markers, not sizes.
 */
#include "animation/ao_render_settings.h"

std::vector<resolution_t> g_resolutions;
std::vector<wxString> g_render_modes;
std::vector<quality_t> g_qualities;
std::vector<bitrate_t> g_bitrates;

void init_render_settings()
{
    static const struct {
        int w, h;
        const char* label;
    } resolutions[] = {
        {1920, 1080, "1920 x 1080 (FullHD)"}, {1280, 720, "1280 x 720 (HDTV)"},
        {2048, 2048, "2048 x 2048 (1:1)"},    {2048, 1536, "2048 x 1536 (1.33:1)"},
        {2048, 1024, "2048 x 1024 (2:1)"},    {1024, 1024, "1024 x 1024 (1:1)"},
        {1024, 768, "1024 x 768 (1.33:1)"},   {1024, 512, "1024 x 512 (2:1)"},
        {800, 600, "800 x 600 (1.33:1)"},     {512, 512, "512 x 512 (1:1)"},
        {512, 384, "512 x 384 (1.33:1)"},     {512, 256, "512 x 256 (2:1)"},
        {256, 256, "256 x 256 (1:1)"},        {-1, -1, "Custom"},
    };
    for (const auto& r : resolutions) g_resolutions.push_back({r.w, r.h, wxString(r.label)});

    g_render_modes.push_back("Black and White");
    g_render_modes.push_back("Colored");

    static const struct {
        const char* label;
        float spp;
    } qualities[] = {
        {"Very Low (4 spp)", 4.0f},       {"Low (16 spp)", 16.0f},
        {"Medium (64 spp)", 64.0f},       {"High (256 spp)", 256.0f},
        {"Very High (1024 spp)", 1024.0f}, {"Custom", -1.0f},
    };
    // The samples value matches its label: "High (256 spp)" gives 256.0f.
    for (const auto& q : qualities) g_qualities.push_back({wxString(q.label), q.spp});

    static const struct {
        const char* label;
        int bps;
    } bitrates[] = {
        {"Very Low (350 kbps)", 350000},   {"Low (5 Mbps)", 5000000},
        {"Medium (10 Mbps)", 10000000},    {"High (40 Mbps)", 40000000},
        {"Very High (80 Mbps)", 80000000}, {"Uncompressed", 0},
    };
    // bps is bits per second: "Low (5 Mbps)" gives 5,000,000, and "Uncompressed" gives 0.
    for (const auto& b : bitrates) g_bitrates.push_back({wxString(b.label), b.bps});
}
