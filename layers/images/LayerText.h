#pragma once
// Texts shown to the user by the image and mask layers: looked up in the
// message catalogs when they are needed, stored as UTF-8.

#include <string>

#include <wx/intl.h>
#include <wx/string.h>

namespace inkwave {

inline std::string layerText(const char* english)
{
    return std::string(wxGetTranslation(wxString::FromUTF8(english)).utf8_str());
}

// A text whose English word has other meanings elsewhere ("Add" the blend
// mode, not the command): the catalogues' entry of that context only.
inline std::string layerText(const char* english, const char* context)
{
    return std::string(wxGetTranslation(wxString::FromUTF8(english), wxString(), wxString(context)).utf8_str());
}

}  // namespace inkwave
