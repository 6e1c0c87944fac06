// Test-only Ruby extension: the whole Inkwave extension plus a module that
// starts and stops the active model's animation renderer the way the editor
// window's animation command does, so that an export runs end to end in the
// stand-in host (real tool timer, processor, host scenes and writer).
#include <ruby.h>

#include <string>

#include "animation/animation_renderer.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
#include "host/ExtensionModel.h"

extern "C" void Init_InkwaveEx_2014_osx_x64_1_0_22();

namespace {

ExtensionModel* activeRecord()
{
    Extension* extension = static_cast<Extension*>(SketchUpExtension::m_instance.get());
    return extension ? static_cast<ExtensionModel*>(extension->active_model()) : nullptr;
}

inkwave::animation_renderer_t* activeRenderer()
{
    ExtensionModel* record = activeRecord();
    return record ? record->m_animationRenderer.get() : nullptr;
}

// render(options, width, height): options is a Hash of String to Integer or
// String, stored into the stack's parameters like the animation dialog does.
VALUE probeRender(VALUE, VALUE options, VALUE width, VALUE height)
{
    ExtensionModel* record = activeRecord();
    if (!record || !record->m_animationRenderer) return Qfalse;
    ParameterMap params = record->m_layerStack->getParameters();
    VALUE keys = rb_funcall(options, rb_intern("keys"), 0);
    for (long i = 0; i < RARRAY_LEN(keys); ++i) {
        VALUE key = rb_ary_entry(keys, i);
        VALUE value = rb_hash_aref(options, key);
        const std::string name = StringValueCStr(key);
        if (RB_INTEGER_TYPE_P(value))
            params[name] = NUM2INT(value);
        else
            params[name] = std::string(StringValueCStr(value));
    }
    record->m_layerStack->setParameters(params);
    record->m_animationRenderer->render(record->m_layerStack->getParameters(), NUM2INT(width), NUM2INT(height));
    return Qtrue;
}

VALUE probeState(VALUE)
{
    inkwave::animation_renderer_t* renderer = activeRenderer();
    return INT2NUM(renderer ? renderer->m_state : -1);
}

VALUE probeFrameIndex(VALUE)
{
    inkwave::animation_renderer_t* renderer = activeRenderer();
    return INT2NUM(renderer ? renderer->frameIndex() : -1);
}

// The Cancel button's callback.
VALUE probeStop(VALUE)
{
    if (inkwave::animation_renderer_t* renderer = activeRenderer()) renderer->stop();
    return Qnil;
}

VALUE probeProgressShown(VALUE)
{
    inkwave::animation_renderer_t* renderer = activeRenderer();
    return renderer && renderer->progressFrame() && renderer->progressFrame()->IsShown() ? Qtrue : Qfalse;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void Init_inkwave_animation_probe()
{
    Init_InkwaveEx_2014_osx_x64_1_0_22();
    VALUE probe = rb_define_module("InkwaveAnimationProbe");
    rb_define_module_function(probe, "render", RUBY_METHOD_FUNC(probeRender), 3);
    rb_define_module_function(probe, "state", RUBY_METHOD_FUNC(probeState), 0);
    rb_define_module_function(probe, "frame_index", RUBY_METHOD_FUNC(probeFrameIndex), 0);
    rb_define_module_function(probe, "stop", RUBY_METHOD_FUNC(probeStop), 0);
    rb_define_module_function(probe, "progress_shown?", RUBY_METHOD_FUNC(probeProgressShown), 0);
}
