// Plays the host's Ruby for the Windows loader: loads the loader library by
// path, finds its export and calls it, as `require` would, then writes a JSON
// report of what happened: the message boxes shown, every DLL search folder
// the loader set, the search folder before and after, and what the stand-in
// extension library's entry point recorded.
//
//   loader-host.exe --report FILE [--search-folder DIR] [--failure-data MODE]
//                   [--pictures DIR] LOADER
//
// --search-folder sets a DLL search folder before the loader runs (none is
// set otherwise); --failure-data puts a stand-in of ntdll's failure record
// under the loader (see FailureDataStandin.h); --pictures asks for a
// picture of each message box in that folder (see MessageBoxWatcher.cpp).

#include "FailureDataStandin.h"
#include "ImportHook.h"
#include "JsonWriter.h"
#include "MessageBoxWatcher.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kLoaderEntryPoint[] = "Init_InkwaveExLoader_2014_win_x64_1_0_22";
const wchar_t kExtensionModule[] = L"InkwaveEx_2014_win_x64_1_0_22.so";

struct Options
{
    std::wstring report;
    std::wstring loader;
    std::wstring failureData;
    std::wstring pictures;
    std::unique_ptr<std::wstring> searchFolder;
};

bool parse(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == L"--report" && hasValue)
            options.report = argv[++i];
        else if (arg == L"--search-folder" && hasValue)
            options.searchFolder.reset(new std::wstring(argv[++i]));
        else if (arg == L"--failure-data" && hasValue)
            options.failureData = argv[++i];
        else if (arg == L"--pictures" && hasValue)
            options.pictures = argv[++i];
        else if (options.loader.empty() && arg.compare(0, 2, L"--") != 0)
            options.loader = arg;
        else
            return false;
    }
    return !options.report.empty() && !options.loader.empty();
}

std::wstring searchFolder()
{
    static wchar_t folder[32768];
    folder[0] = L'\0';
    GetDllDirectoryW(32768, folder);
    return folder;
}

// Every SetDllDirectoryW call the loader makes, null kept apart from "".
std::vector<std::string> g_searchFolderCalls;
BOOL(WINAPI* g_setDllDirectory)(LPCWSTR) = nullptr;

BOOL WINAPI recordSetDllDirectory(LPCWSTR folder)
{
    g_searchFolderCalls.push_back(folder ? jsonString(folder) : "null");
    return g_setDllDirectory(folder);
}

template <typename Function>
Function functionFrom(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// A crash in the loader is a result, not a reason for Wine's crash dialog
// (which would wait for a user).
LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception)
{
    std::fprintf(stderr, "loader-host: crashed with exception %08lx\n",
                 static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
    std::fflush(stderr);
    ExitProcess(3);
}

std::string messagesJson(const std::vector<CapturedMessageBox>& boxes)
{
    std::vector<std::string> items;
    for (const CapturedMessageBox& box : boxes) {
        std::vector<std::string> buttons;
        for (const std::wstring& button : box.buttons)
            buttons.push_back(jsonString(button));
        items.push_back(jsonObject({{"caption", jsonString(box.caption)},
                                    {"text", jsonString(box.text)},
                                    {"buttons", jsonArray(buttons)},
                                    {"has_owner", box.hasOwner ? "true" : "false"}}));
    }
    return jsonArray(items);
}

// What the stand-in extension library recorded, when it was loaded.
std::vector<std::pair<std::string, std::string>> extensionJson()
{
    const HMODULE extension = GetModuleHandleW(kExtensionModule);
    if (!extension)
        return {{"extension_loaded", "false"}};
    const auto calls = functionFrom<int (*)()>(GetProcAddress(extension, "standin_entry_calls"));
    const auto folder = functionFrom<const wchar_t* (*)()>(GetProcAddress(extension, "standin_entry_search_folder"));
    return {{"extension_loaded", "true"},
            {"entry_calls", std::to_string(calls ? calls() : -1)},
            {"entry_search_folder", folder ? jsonString(folder()) : "null"}};
}

}

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: loader-host --report FILE [--search-folder DIR] [--failure-data MODE]"
                             " [--pictures DIR] LOADER\n");
        return 2;
    }
    SetUnhandledExceptionFilter(reportCrash);
    if (options.searchFolder)
        SetDllDirectoryW(options.searchFolder->c_str());

    std::vector<std::pair<std::string, std::string>> report;
    report.push_back({"search_folder_before", jsonString(searchFolder())});

    MessageBoxWatcher watcher(options.pictures);
    const HMODULE loader = LoadLibraryW(options.loader.c_str());
    if (!loader) {
        std::fprintf(stderr, "loader-host: the loader did not load (error %lu)\n", GetLastError());
        return 1;
    }
    const auto entryPoint = functionFrom<void (*)()>(GetProcAddress(loader, kLoaderEntryPoint));
    if (!entryPoint) {
        std::fprintf(stderr, "loader-host: the loader has no %s\n", kLoaderEntryPoint);
        return 1;
    }
    g_setDllDirectory = reinterpret_cast<BOOL(WINAPI*)(LPCWSTR)>(
        replaceImport(loader, "KERNEL32.dll", "SetDllDirectoryW", reinterpret_cast<void*>(&recordSetDllDirectory)));
    if (!g_setDllDirectory) {
        std::fprintf(stderr, "loader-host: the loader does not import SetDllDirectoryW\n");
        return 1;
    }
    if (!options.failureData.empty() && !installFailureDataStandin(loader, options.failureData)) {
        std::fprintf(stderr, "loader-host: cannot stand in for the failure record\n");
        return 1;
    }

    entryPoint();

    report.push_back({"returned", "true"});
    report.push_back({"search_folder_after", jsonString(searchFolder())});
    report.push_back({"search_folder_calls", jsonArray(g_searchFolderCalls)});
    report.push_back({"messages", messagesJson(watcher.stop())});
    for (const auto& member : extensionJson())
        report.push_back(member);

    FILE* file = _wfopen(options.report.c_str(), L"wb");
    if (!file) {
        std::fprintf(stderr, "loader-host: cannot write the report\n");
        return 1;
    }
    const std::string text = jsonObject(report) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
