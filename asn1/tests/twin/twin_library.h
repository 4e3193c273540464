// What the test library ZarnTwin answers (twin_library.cpp).
#pragma once

#include <cstdint>

constexpr const char* kTwinBanner = "ZARN TWIN test library";
// Every function but GetVersionInfo answers this, whatever it is given.
constexpr int kTwinResult = 7777;

extern "C" int GetVersionInfo(char* out, uint32_t* size);
