#pragma once
// Building blocks of the image and mask layers' descriptor lists. Labels are
// English texts looked up in the message catalogs when the list is filled.

#include <string>
#include <utility>
#include <vector>

#include "engine/Layer.h"
#include "foundation/ParameterMap.h"
#include "foundation/Vec.h"
#include "layers/images/LayerText.h"

namespace inkwave {
namespace descriptors {

typedef std::vector<std::pair<std::string, std::string>> Choices;

// The width of a parameter control and its natural height.
inline nk::math::vec2<int> fieldSize()
{
    return nk::math::vec2<int>(Layer::m_iParamDescriptorsWidth, -1);
}

inline ParameterMap make(const char* bind, const char* label, const char* type)
{
    ParameterMap d;
    d["name"] = layerText(label);
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    return d;
}

inline ParameterMap boolean(const char* bind, const char* label, bool def, bool sized = true)
{
    ParameterMap d = make(bind, label, "bool");
    d["default"] = def;
    if (sized)
        d["size"] = fieldSize();
    return d;
}

// A float field; with `slider` edited by a slider of the usual length.
inline ParameterMap number(const char* bind, const char* label, float def, float min, float max, bool slider)
{
    ParameterMap d = make(bind, label, "float");
    d["default"] = def;
    d["min"] = min;
    d["max"] = max;
    d["size"] = fieldSize();
    if (slider) {
        d["control_type"] = std::string("slider");
        d["slider_size"] = Layer::m_iParamDescriptorsSliderWidth;
    }
    return d;
}

inline ParameterMap integer(const char* bind, const char* label, int def, int min, int max)
{
    ParameterMap d = make(bind, label, "int");
    d["default"] = def;
    d["min"] = min;
    d["max"] = max;
    d["size"] = fieldSize();
    return d;
}

// A picture file's field over the row's five input columns, its text as wide
// as a slider row's inputs: a file's name shows whatever else the panel holds
// (a panel without sliders left it a sliver).
inline ParameterMap pictureFile(const char* bind, const char* label)
{
    ParameterMap d = make(bind, label, "file");
    d["default"] = std::string();
    d["size"] = nk::math::vec2<int>(Layer::m_iParamDescriptorsWidth + Layer::m_iParamDescriptorsSliderWidth, -1);
    d["span"] = nk::math::vec2<int>(1, 5);
    return d;
}

inline ParameterMap choice(const char* bind, const char* label, const std::string& def, const Choices& choices)
{
    ParameterMap d = make(bind, label, "choice");
    d["default"] = def;
    d["choices"] = choices;
    return d;
}

}  // namespace descriptors
}  // namespace inkwave
