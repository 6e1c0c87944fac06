/*
 * Swaps the loader's GetProcAddress import for a wrapper that answers a by-name lookup of
 * "LdrGetFailureData" in ntdll with standinGetFailureData, and passes every other lookup to the
 * saved original. That function hands out the address of one static record, or nullptr in "null"
 * mode. So installFailureDataStandin has to fill the record and hook the import before the
 * loader's entry point runs.
 */
#include "FailureDataStandin.h"

#include "ImportHook.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace {

struct FailureRecord
{
    int32_t status;
    wchar_t moduleName[32];
    wchar_t additionalInfo[32];
};

FailureRecord g_record = {};
bool g_nullRecord = false;
FARPROC(WINAPI* g_getProcAddress)(HMODULE, LPCSTR) = nullptr;

const void* WINAPI standinGetFailureData()
{
    return g_nullRecord ? nullptr : &g_record;
}

FARPROC WINAPI getProcAddressWithFailureData(HMODULE module, LPCSTR name)
{
    // GetProcAddress takes a value of 0xFFFF or less as an ordinal rather than a string pointer,
    // so strcmp only runs on real names.
    const bool byName = reinterpret_cast<uintptr_t>(name) > 0xFFFF;
    if (byName && module == GetModuleHandleW(L"ntdll") && std::strcmp(name, "LdrGetFailureData") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&standinGetFailureData));
    return g_getProcAddress(module, name);
}

}

bool installFailureDataStandin(HMODULE loader, const std::wstring& mode)
{
    const std::wstring prefix = L"status:";
    if (mode == L"null") {
        g_nullRecord = true;
    } else if (mode.compare(0, prefix.size(), prefix) == 0) {
        const size_t colon = mode.find(L':', prefix.size());
        // At most eight hex digits, so the status fits 32 bits; "status::x.dll" passes with an
        // empty number, which wcstoul reads as 0.
        if (colon == std::wstring::npos || colon - prefix.size() > 8)
            return false;
        g_record.status = static_cast<int32_t>(std::wcstoul(mode.substr(prefix.size(), colon - prefix.size()).c_str(), nullptr, 16));
        const std::wstring name = mode.substr(colon + 1);
        // The name plus its terminator must fit the 32-element array, so 31 characters at most;
        // additionalInfo stays all zeros from g_record's initialiser.
        if (name.size() >= 32)
            return false;
        std::wmemcpy(g_record.moduleName, name.c_str(), name.size() + 1);
    } else {
        return false;
    }
    void* previous = replaceImport(loader, "KERNEL32.dll", "GetProcAddress",
                                   reinterpret_cast<void*>(&getProcAddressWithFailureData));
    g_getProcAddress = reinterpret_cast<FARPROC(WINAPI*)(HMODULE, LPCSTR)>(previous);
    return previous != nullptr;
}
