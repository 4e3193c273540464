// The ASN.1 library as the CMS library reaches it: 172 functions bound by
// name from Derkel64 / Derkel when the library starts, and three more: two
// that the issuer checks need (basicConstraints and keyUsage) and
// FreeKeyTrans, for a recipient info an enveloped message refused; kept
// for the life of the process. The CMS library does no ASN.1 work of its
// own.
#pragma once

#include "asn1/asn1_api.h"
#include "platform/library.h"

namespace cms {

enum class Asn1Name : int {
#define ZARN_ASN1_FUNCTION(name) name,
#include "asn1/bound_functions.inc"
#undef ZARN_ASN1_FUNCTION
  count
};

constexpr int kAsn1NameCount = static_cast<int>(Asn1Name::count);

const char* asn1_name_text(int index);

enum class Asn1BindResult { bound = 0, no_module = 1, missing_function = 2 };

// Looks every name up in `module` (a null module: no_module); every name is
// tried even after one is missing. The table keeps what it found.
Asn1BindResult bind_asn1(platform::LibraryHandle module);

// The bound function, null when the ASN.1 library lacks it.
void* asn1_function(Asn1Name name);

}  // namespace cms

// The bound ASN.1 function `name`, typed as the ASN.1 library declares it.
#define CMS_ASN1(name) (reinterpret_cast<decltype(&::name)>(::cms::asn1_function(::cms::Asn1Name::name)))
