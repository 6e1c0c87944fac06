/*
 * Registers the host tool "Inkwave" and makes, for each model record, the tool instance that
 * drives its runs.
 */
#include "host/InkwaveTool.h"

#include "host/ExtensionModel.h"
#include "host/InkwaveToolInstance.h"

InkwaveTool::InkwaveTool() : SketchUpTool("Inkwave") {}

SketchUpToolInstance* InkwaveTool::create_instance(SketchUpExtensionModel* model)
{
    return new InkwaveToolInstance(this, static_cast<ExtensionModel*>(model));
}
