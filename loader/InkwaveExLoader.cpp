// The library the host's Ruby loads on Windows. It loads the extension
// library from its own folder, with the folder's "x64" subfolder (where the
// extension's own DLL dependencies lie) as the DLL search folder, and starts
// it. Failures are told in message boxes: a Ruby error here would only say
// that the loader failed, not what is missing.

#include "DllDirectoryGuard.h"
#include "TextConversion.h"
#include "WindowsPaths.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" __declspec(dllexport) void Init_InkwaveExLoader_2014_win_x64_1_0_22();

namespace {

// The folder of this library's own file, in UTF-8.
std::string g_moduleFolder;

const wchar_t kDependencyFolder[] = L"x64";
const wchar_t kSeparator[] = L"/";
const wchar_t kLibraryName[] = L"InkwaveEx_2014_win_x64_1_0_22";
const wchar_t kLibraryExtension[] = L".so";
const char kEntryPoint[] = "Init_InkwaveEx_2014_win_x64_1_0_22";
const wchar_t kSystemModule[] = L"ntdll";
const char kFailureDataFunction[] = "LdrGetFailureData";
const wchar_t kCaption[] = L"Error";

// ntdll's record of the last failed load: a 32-bit status, then the name of
// the module that was not found, zero-terminated.
using FailureDataFunction = const void*(WINAPI*)();
const size_t kFailureModuleNameOffset = sizeof(int32_t);

template <typename Function>
Function functionFrom(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

void showError(const std::wstring& text)
{
    MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK);
}

// Says why the extension library did not load. Systems without the failure
// record get no message.
void reportLoadFailure(const std::wstring& libraryPath, DWORD lastError)
{
    const HMODULE systemModule = GetModuleHandleW(kSystemModule);
    if (!systemModule)
        return;
    const auto failureData =
        functionFrom<FailureDataFunction>(GetProcAddress(systemModule, kFailureDataFunction));
    if (!failureData)
        return;

    const auto* record = static_cast<const unsigned char*>(failureData());
    int32_t status = 0;
    if (record)
        status = *reinterpret_cast<const int32_t*>(record);
    if (status != 0) {
        const auto* moduleName = reinterpret_cast<const wchar_t*>(record + kFailureModuleNameOffset);
        showError(std::wstring(L"Failed to load the extension, dll not found: ") + moduleName
                  + L"\nPlease make sure you have the latest Windows updates installed");
        return;
    }

    wchar_t code[65];
    _itow(static_cast<int>(lastError), code, 10);
    showError(std::wstring(L"Failed to load the extension, dll not loaded(") + code + L"): " + libraryPath);
}

void loadExtension()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Init_InkwaveExLoader_2014_win_x64_1_0_22), &self);
    std::wstring folder = moduleFileName(self);
    if (!folder.empty()) {
        PathRemoveFileSpecW(&folder[0]);
        folder.resize(wcslen(folder.c_str()));
    }
    g_moduleFolder = utf16ToUtf8(folder);

    const std::wstring moduleFolder = utf8ToUtf16(g_moduleFolder);
    const std::wstring dependencyFolder = moduleFolder + kSeparator + kDependencyFolder;
    const std::wstring libraryPath = moduleFolder + kSeparator + kLibraryName + kLibraryExtension;

    const DllDirectoryGuard restoreSearchFolder;
    SetDllDirectoryW(dependencyFolder.c_str());

    const HMODULE library = LoadLibraryW(libraryPath.c_str());
    if (!library) {
        // Taken at once: the look-ups that follow may overwrite it.
        const DWORD lastError = GetLastError();
        reportLoadFailure(libraryPath, lastError);
        return;
    }
    // The library stays loaded for the life of the process.
    const auto entryPoint = functionFrom<void (*)()>(GetProcAddress(library, kEntryPoint));
    if (!entryPoint) {
        showError(L"Failed to init extension, please make sure you have the latest version installed.");
        return;
    }
    entryPoint();
}

}

extern "C" __declspec(dllexport) void Init_InkwaveExLoader_2014_win_x64_1_0_22()
{
    // Nothing may unwind into the interpreter's C frames; the search folder
    // is already back by the time an exception arrives here.
    try {
        loadExtension();
    } catch (...) {
    }
}
