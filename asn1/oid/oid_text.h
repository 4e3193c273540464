// Object identifiers as dotted text and as the contents octets of their DER
// encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace asn1 {

// At most 25 arcs of at most 5 bytes each.
constexpr std::size_t kMaxOidArcs = 25;
constexpr std::size_t kMaxOidContents = 125;

// Dotted text to contents octets. Each component is read from its leading
// digits ("1.2x.3" is 1.2.3); a component that reads as 0 must be "0". A
// single component c stands for c.0, the empty text for the empty
// identifier. 32 for more than 25 arcs, an arc over 2^32 - 1, a first arc
// over 2, or a second arc of 40 or more under a first arc of 0 or 1 (it
// would read back as another identifier).
int oid_from_text(const char* text, uint8_t* contents, std::size_t* length);

// Contents octets to dotted text ("0.0" for none). 32 for an unfinished last
// subidentifier or an arc over 2^32 - 1.
int oid_to_text(const uint8_t* contents, std::size_t length, std::string* text);

}  // namespace asn1
