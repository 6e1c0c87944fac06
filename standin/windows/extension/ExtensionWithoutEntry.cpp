// Stand-in of an extension library of another version: its entry point has
// a name the loader does not look for.

extern "C" __declspec(dllexport) void Init_InkwaveEx_2014_win_x64_1_0_21()
{
}
