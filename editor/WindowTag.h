// An integer carried by a window (a preset index, a layer id). The toolkit
// only accepts window ids below 32767, so numbers go in the client data.
#pragma once

#include <cstdint>

#include <wx/window.h>

namespace inkwave {

inline void setWindowTag(wxWindow* window, int tag)
{
    window->SetClientData(reinterpret_cast<void*>(static_cast<std::intptr_t>(tag)));
}

inline int windowTag(const wxWindow* window)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(window->GetClientData()));
}

}  // namespace inkwave
