// One host tool of one model record, bound to its own Ruby `Tool` object of
// the extension's module. The host calls that object; the module functions
// find the instance again and call its hooks.
#pragma once

#include "host/SketchUpTool.h"

class SketchUpExtensionModel;

class SketchUpToolInstance
{
public:
    SketchUpToolInstance(SketchUpTool* tool, SketchUpExtensionModel* model);
    virtual ~SketchUpToolInstance();

    SketchUpToolInstance(const SketchUpToolInstance&) = delete;
    SketchUpToolInstance& operator=(const SketchUpToolInstance&) = delete;

    // Hooks (Ruby values as unsigned long).
    virtual void on_activate(unsigned long view);
    virtual void on_deactivate(unsigned long view);
    virtual void on_suspend(unsigned long view);
    virtual void on_resume(unsigned long view);
    virtual void on_draw(unsigned long view);
    virtual void on_get_menu(unsigned long menu);
    // Whether the record's timer asks the host to redraw on every tick.
    virtual bool auto_refresh();

    // Called by the module functions; each answers Ruby true.
    unsigned long toolActivate(unsigned long view);
    unsigned long toolDeactivate(unsigned long view);
    unsigned long toolSuspend(unsigned long view);
    unsigned long toolResume(unsigned long view);
    unsigned long toolDraw(unsigned long view);
    unsigned long toolGetMenu(unsigned long menu);

    SketchUpExtensionModel* model() const { return m_model; }
    unsigned long sketchup_tool() const { return m_sketchup_tool; }
    SketchUpTool* tool() const { return m_tool; }
    bool active() const { return m_active; }

    SketchUpTool* m_tool;
    SketchUpExtensionModel* m_model;
    unsigned long m_sketchup_tool;
    bool m_active;
};
