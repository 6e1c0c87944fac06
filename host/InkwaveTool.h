// The product's host tool "Inkwave": while it is active, its draw hook runs
// the layer processor and draws the picture over the view.
#pragma once

#include "host/SketchUpTool.h"

class InkwaveTool : public SketchUpTool
{
public:
    InkwaveTool();
    SketchUpToolInstance* create_instance(SketchUpExtensionModel* model) override;
};
