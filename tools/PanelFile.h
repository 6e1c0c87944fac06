#pragma once
// What the panel viewer shows: a descriptor list and a parameter map, read
// from a file in one of two forms:
//  - text: a JSON document {"descriptors": [...], "parameters": {...}};
//    objects become parameter maps, integers int, other numbers float,
//    strings UTF-8 text; a list of objects is a list of maps, a list of texts
//    a list of texts, a list of two-text lists the (display, value) pairs of
//    a choice; {"rgba": [r, g, b, a]}, {"rgb": [r, g, b]} and
//    {"size": [w, h]} are a colour, a colour without alpha and a size.
//    Without "parameters" every parameter takes its descriptor's default.
//  - binary: one parameter map in the project format's map encoding holding
//    the same two keys.

#include <string>
#include <vector>

#include "foundation/ParameterMap.h"

namespace panel_viewer {

struct PanelFile {
    std::vector<ParameterMap> descriptors;
    ParameterMap parameters;
};

// False with a message (and its line) for text that is not such a document.
bool parsePanelText(const std::string& text, PanelFile& panel, std::string& error);
// Either form, by content.
bool readPanelFile(const std::string& path, PanelFile& panel, std::string& error);

}  // namespace panel_viewer
