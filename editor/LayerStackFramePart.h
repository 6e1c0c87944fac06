// What the three files of the editor window share: LayerStackFrame.cpp (the
// window, its list of layers and their rows, parameter edits),
// LayerStackFrameCommands.cpp (the commands and the run control) and
// LayerStackFrameFiles.cpp (projects, presets and the picture).
#pragma once

#include <string>

#include <wx/string.h>

#include "editor/LayerStackFrame.h"
#include "engine/HostApp.h"
#include "foundation/ParameterMap.h"
#include "widgets/dialogs/ErrorBox.h"
#include "widgets/dialogs/HandlerGuard.h"
#include "widgets/dialogs/HostWindowsBracket.h"

namespace inkwave {
namespace editorframe {

// The host's settings: with no host a read answers the fallback and a write
// is dropped.
template <class T>
T setting(const std::string& key, T fallback)
{
    if (const ParameterMap* s = hostApp().settings()) nk::get_param(key, *s, fallback);
    return fallback;
}

template <class T>
void storeSetting(const std::string& key, const T& value)
{
    if (ParameterMap* s = hostApp().settings()) (*s)[key] = value;
}

inline void webLog(const std::string& type, const std::string& extra) { hostApp().usageEvent(type, extra); }

inline std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }
inline wxString fromUtf8(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace editorframe

template <class F>
void LayerStackFrame::later(const char* where, F work)
{
    CallAfter([where, work]() { guarded(where, work); });
}

}  // namespace inkwave
