// The Ruby entry point of the extension library: `require` of
// InkwaveEx_2014_osx_x64_1_0_22 calls it.
#include "host/Extension.h"

extern "C" __attribute__((visibility("default"))) void Init_InkwaveEx_2014_osx_x64_1_0_22()
{
    // Nothing may escape into the interpreter.
    try {
        SketchUpExtension::m_instance.reset(new Extension);
        SketchUpExtension::m_instance->init_instance();
    } catch (...) {
    }
}
