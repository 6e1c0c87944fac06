// Render-option tables: output resolutions, ambient-occlusion render modes
// and qualities, video bit rates. Filled once at start-up.
#pragma once

#include <vector>

#include <wx/string.h>

struct resolution_t {
    int width;
    int height;
    wxString label;
};

struct quality_t {
    wxString label;
    float samples;
};

struct bitrate_t {
    wxString label;
    int bitsPerSecond;
};

extern std::vector<resolution_t> g_resolutions;
extern std::vector<wxString> g_render_modes;
extern std::vector<quality_t> g_qualities;
extern std::vector<bitrate_t> g_bitrates;

// Appends the entries to the four tables (not cleared first).
void init_render_settings();
