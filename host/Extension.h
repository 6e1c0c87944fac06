// The product's extension object: its start-up adds the product tool, the
// module functions applyEffect and AOProgressCallback, and on the first
// initAPI the batch render functions renderFrameStart ... renderFrameStop.
#pragma once

#include <string>

#include "host/SketchUpExtension.h"

class Extension : public SketchUpExtension
{
public:
    Extension();
    ~Extension() override;

    void init() override;
    void cleanup() override;
    void init_api() override;
    SketchUpExtensionModel* create_model() override;

    SketchUpExtensionModel* active_model();

    // Ruby module functions (receiver first).
    static unsigned long applyEffect(unsigned long self);
    static unsigned long AOProgressCallback(unsigned long self, unsigned long progress, unsigned long renderer);
    static unsigned long renderFrameStart(unsigned long self, unsigned long file_name, unsigned long options,
                                          unsigned long callback, unsigned long data);
    static unsigned long renderFramePause(unsigned long self, unsigned long value);
    static unsigned long renderFrameResume(unsigned long self, unsigned long value);
    static unsigned long renderFrameStop(unsigned long self, unsigned long value);

    std::string m_videosFolder;
};
