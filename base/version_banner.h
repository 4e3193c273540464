// A library's version banner handed out by the size query both libraries'
// GetVersionInfo share: 32 for a null buffer or size, 49 with the banner's
// length + 1 when the buffer is shorter than that, else the banner with its
// NUL and *size its length without the NUL.
#pragma once

#include <cstdint>

int copy_version_banner(const char* banner, char* out, std::uint32_t* size);
