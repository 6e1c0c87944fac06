/*
 * Reads the folder through dllDirectory and restores it with SetDllDirectoryW.
 */
#include "DllDirectoryGuard.h"

#include "WindowsPaths.h"

DllDirectoryGuard::DllDirectoryGuard()
    : m_saved(dllDirectory())
{
}

DllDirectoryGuard::~DllDirectoryGuard()
{
    SetDllDirectoryW(m_saved.c_str());
}
