// Stand-in of the Windows build of the extension library: its entry point
// records each call and the DLL search folder it ran under, for the test
// host to read back. With INKWAVE_STANDIN_THROW set it throws instead.

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" __declspec(dllimport) int standin_dependency_answer();

namespace {

int g_calls = 0;
std::wstring g_searchFolder;

}

extern "C" __declspec(dllexport) void Init_InkwaveEx_2014_win_x64_1_0_22()
{
    ++g_calls;
    wchar_t folder[32768] = L"";
    GetDllDirectoryW(32768, folder);
    g_searchFolder = folder;
    if (standin_dependency_answer() != 42 || std::getenv("INKWAVE_STANDIN_THROW"))
        throw std::runtime_error("the extension failed to start");
}

extern "C" __declspec(dllexport) int standin_entry_calls()
{
    return g_calls;
}

extern "C" __declspec(dllexport) const wchar_t* standin_entry_search_folder()
{
    return g_searchFolder.c_str();
}
