// The library's banner. The CMS library exports a GetVersionInfo of its
// own: the library's code calls this function, never the exported name.
#pragma once

#include <cstdint>

namespace asn1 {

// "DERKEL v1.0 (64bit) 15/05/2013 R.57 zarn" ("(32bit)" in the 32-bit build).
const char* banner();

// The banner with its NUL; both pointers required (32); a size below the
// banner's length + 1 gets that and 49; *size becomes the length.
int version_info(char* out, uint32_t* size);

}  // namespace asn1
