#pragma once
// What the editors of nested values (maps, parameter vectors, multi-maps)
// share: their own parameter panel, linked to the panel that owns the
// editor, and the bound on how many editors a list from data may build.

#include <functional>
#include <vector>

#include <wx/string.h>

#include "widgets/params/ParamDescriptorGUI.h"

namespace VornholtWidgets {

class VornParamsPanel;

// At most this many editors are built for one nested list (descriptors or
// items): a list generated from data may hold millions of entries, which no
// user edits one by one and no window survives.
constexpr size_t kMaxNestedEditors = 200;

// The nested panel's layout: the holding panel's (orientation, sub-panel
// mode, borders, tree), at `size`.
struct NestedPanelOptions {
    NestedPanelOptions(const ParamDescriptorGUIStyle& outer, const wxSize& panelSize) : size(panelSize), style(outer)
    {
    }

    wxSize size;
    long flags = 0;
    ParamDescriptorGUIStyle style;
};

// A panel on `parent` for a nested value: linked to `owner` (may be null),
// given the context name (its own and its creator's copy), the units manager
// and `changed` as its change callback.
VornParamsPanel* createNestedParamsPanel(wxWindow* parent, VornParamsPanel* owner, const NestedPanelOptions& options,
                                         ButtonCallback buttonCallback, const wxString& contextName,
                                         UnitsManagerPtr units, std::function<void()> changed);

// The first kMaxNestedEditors entries of a list.
std::vector<ParameterMap> boundedList(const std::vector<ParameterMap>& list);

}  // namespace VornholtWidgets
