#pragma once
// Stand-in of ntdll's "LdrGetFailureData", which Wine's ntdll does not have:
// the loader under test finds it through its own GetProcAddress import. The
// record has the system's layout: a 32-bit status, then the module name in a
// zero-terminated array of 32 UTF-16 characters.

#include <windows.h>

#include <string>

// mode: "null" (the function returns no record) or "status:HEX:MODULE"
// (e.g. "status:C0000135:x.dll", "status:0:"). False for a malformed mode
// or a loader that does not import GetProcAddress.
bool installFailureDataStandin(HMODULE loader, const std::wstring& mode);
