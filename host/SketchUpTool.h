// A named host tool: a factory of one tool instance per model record.
#pragma once

#include <string>

class SketchUpExtensionModel;
class SketchUpToolInstance;

class SketchUpTool
{
public:
    explicit SketchUpTool(const std::string& name);
    virtual ~SketchUpTool();

    // A new instance for the record; the caller (the record) owns it.
    virtual SketchUpToolInstance* create_instance(SketchUpExtensionModel* model) = 0;

    const std::string& name() const { return m_name; }

    std::string m_name;
};
