#pragma once

#include "engine/Layer.h"

namespace inkwave {

// Output size of a layer's current run, the size of the depth buffers lent to
// it: the custom size when one is set, else the OpenGL viewport.
inline void layerRunSize(const Layer& layer, int& width, int& height)
{
    if (layer.m_iCustomWidth != -1 && layer.m_iCustomHeight != -1) {
        width = layer.m_iCustomWidth;
        height = layer.m_iCustomHeight;
        return;
    }
    Layer::getScreenSizeGL(width, height);
}

}  // namespace inkwave
