// A DLL the stand-in extension library imports from, as the real one imports
// its own libraries from the "x64" folder.

extern "C" __declspec(dllexport) int standin_dependency_answer()
{
    return 42;
}
