// The start-up routine of a dynamic library. On Windows it is DllMain, run
// on process attach, and a false answer refuses the load. On Linux it is a
// constructor, which cannot refuse: a failed start-up must leave the library
// in a state where its exports answer an error.
#pragma once

#ifdef _WIN32
#include <windows.h>

#define ZARN_LIBRARY_STARTUP(startup_function)                                   \
  extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {              \
    if (reason == DLL_PROCESS_ATTACH) return (startup_function)() ? TRUE : FALSE; \
    return TRUE;                                                                 \
  }
#else
#define ZARN_LIBRARY_STARTUP(startup_function)                          \
  __attribute__((constructor)) static void zarn_library_constructor() { \
    (void)(startup_function)();                                         \
  }
#endif
