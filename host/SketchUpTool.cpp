/*
 * Keeps the tool's name; subclasses supply create_instance.
 */
#include "host/SketchUpTool.h"

SketchUpTool::SketchUpTool(const std::string& name) : m_name(name) {}

SketchUpTool::~SketchUpTool() = default;
