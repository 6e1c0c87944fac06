// The extension module's AOProgressCallback as the host framework defines it,
// for tests that run the ambient-occlusion layer without the framework: it
// hands both values to the processor, which finds the layer by renderer id.

#include "AOProgressBridge.h"

#include "engine/LayerProcessor.h"
#include "host/LiveHostView.h"

#include <ruby.h>

namespace {

VALUE aoProgressCallback(VALUE, VALUE progress, VALUE rendererId)
{
    static inkwave::LayerProcessor processor;
    return static_cast<VALUE>(inkwave::aoProgressReport(processor, progress, rendererId));
}

}  // namespace

namespace testsupport {

void defineAOProgressCallback()
{
    static bool defined = false;
    if (defined)
        return;
    VALUE module = rb_define_module("InkwaveEx");
    rb_define_module_function(module, "AOProgressCallback", RUBY_METHOD_FUNC(aoProgressCallback), 2);
    defined = true;
}

}  // namespace testsupport
