// A library for the installer's tests that loads but has no registration
// entry point (regsvr32 then exits 4).
#include <windows.h>

extern "C" __declspec(dllexport) int zarn_plain_library() { return 1; }
