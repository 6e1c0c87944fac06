#pragma once
// Path queries of the Win32 API read in full: the buffer grows until the
// answer fits, so folders longer than MAX_PATH are never cut.

#include <windows.h>

#include <string>

// The file a loaded module was loaded from; empty when the system has none.
std::wstring moduleFileName(HMODULE module);

// The folder set with SetDllDirectoryW; empty when none is set.
std::wstring dllDirectory();
