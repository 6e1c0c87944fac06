#pragma once
// Points one import of a loaded module at another function, the way the
// system's loader would have bound it: the module's calls go there instead.

#include <windows.h>

// Returns the address the module called before, or nullptr when the module
// does not import that function from that DLL.
void* replaceImport(HMODULE module, const char* dllName, const char* functionName, void* replacement);
