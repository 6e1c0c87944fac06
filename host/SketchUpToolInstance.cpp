/*
 * Binds each host tool instance to a new Ruby object of the extension module's Tool class. It
 * registers that object as a key in the module's @@Tools hash and the instance with the extension,
 * and the destructor undoes both. The tool* wrappers run the virtual hook first. Activate and
 * deactivate then update the active flag and the model's active tool and ask the view to redraw;
 * each wrapper answers Ruby true.
 */
#include "host/SketchUpToolInstance.h"

#include "host/SketchUpExtension.h"
#include "host/SketchUpExtensionModel.h"
#include "host/ruby_util.h"

namespace {

// Answers the @@Tools class variable of the extension's module, or nil when there is no extension.
unsigned long tools_hash(SketchUpExtension* extension)
{
    return extension ? rb_cvar_protected(extension->m_module, "@@Tools") : rb_nil_value;
}

}  // namespace

SketchUpToolInstance::SketchUpToolInstance(SketchUpTool* tool, SketchUpExtensionModel* model)
    : m_tool(tool), m_model(model), m_sketchup_tool(rb_nil_value), m_active(false)
{
    // Without a model or extension, the instance stays unregistered and its Ruby object stays nil,
    // so the destructor then does nothing.
    SketchUpExtension* extension = model ? model->m_extension : nullptr;
    if (extension) {
        const unsigned long klass = rb_const_protected(extension->m_module, "Tool");
        if (!rb_is_nil(klass))
            m_sketchup_tool = rb_pcall(klass, "new");
        const unsigned long hash = tools_hash(extension);
        // The object is stored as a key with a nil value; a nil hash or a nil result from Tool.new
        // skips this.
        if (!rb_is_nil(hash) && !rb_is_nil(m_sketchup_tool))
            rb_pcall(hash, "[]=", m_sketchup_tool, rb_nil_value);
        extension->add_tool_instance(this);
    }
}

SketchUpToolInstance::~SketchUpToolInstance()
{
    SketchUpExtension* extension = m_model ? m_model->m_extension : nullptr;
    if (!extension)
        return;
    const unsigned long hash = tools_hash(extension);
    if (!rb_is_nil(hash) && !rb_is_nil(m_sketchup_tool))
        rb_pcall(hash, "delete", m_sketchup_tool);
    extension->remove_tool_instance(this);
    // Clears the model's pointer only while it still names this instance, so the model keeps no
    // pointer to a destroyed tool.
    if (m_model->m_active_tool == this)
        m_model->m_active_tool = nullptr;
}

void SketchUpToolInstance::on_activate(unsigned long) {}
void SketchUpToolInstance::on_deactivate(unsigned long) {}
void SketchUpToolInstance::on_suspend(unsigned long) {}
void SketchUpToolInstance::on_resume(unsigned long) {}
void SketchUpToolInstance::on_draw(unsigned long) {}
void SketchUpToolInstance::on_get_menu(unsigned long) {}
bool SketchUpToolInstance::auto_refresh()
{
    return false;
}

unsigned long SketchUpToolInstance::toolActivate(unsigned long view)
{
    on_activate(view);
    // The hook runs before the flag and the model's active tool change, so on_activate still sees
    // the previous state.
    m_active = true;
    if (m_model)
        m_model->m_active_tool = this;
    if (!rb_is_nil(view))
        rb_pcall(view, "invalidate");
    return rb_true_value;
}

unsigned long SketchUpToolInstance::toolDeactivate(unsigned long view)
{
    on_deactivate(view);
    m_active = false;
    if (m_model)
        m_model->m_active_tool = nullptr;
    if (!rb_is_nil(view))
        rb_pcall(view, "invalidate");
    return rb_true_value;
}

unsigned long SketchUpToolInstance::toolSuspend(unsigned long view)
{
    on_suspend(view);
    return rb_true_value;
}

unsigned long SketchUpToolInstance::toolResume(unsigned long view)
{
    on_resume(view);
    return rb_true_value;
}

unsigned long SketchUpToolInstance::toolDraw(unsigned long view)
{
    on_draw(view);
    return rb_true_value;
}

unsigned long SketchUpToolInstance::toolGetMenu(unsigned long menu)
{
    on_get_menu(menu);
    return rb_true_value;
}
