#pragma once
// Keeps the process's DLL search folder as it was when constructed and puts
// it back when destroyed, whichever way the scope is left. An empty folder is
// put back as the empty text, not as the system's default search order.

#include <string>

class DllDirectoryGuard
{
public:
    DllDirectoryGuard();
    ~DllDirectoryGuard();

    DllDirectoryGuard(const DllDirectoryGuard&) = delete;
    DllDirectoryGuard& operator=(const DllDirectoryGuard&) = delete;

private:
    std::wstring m_saved;
};
