// The extension value readers of the ASN.1 library under the x509 fuzz
// target: `selector` picks the reader.
#pragma once

#include <cstdint>

void fuzz_extension_value(uint32_t selector, const uint8_t* data, uint32_t length);
