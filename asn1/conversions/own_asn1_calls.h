// This library's own functions in the form the code it shares with the CMS
// library takes them.
#pragma once

#include "asn1/signer_files/signed_data_assembly.h"
#include "asn1/signer_files/signer_files.h"

namespace asn1 {

extern const signer_files::Asn1Calls kOwnAsn1Calls;
extern const signer_files::AssemblyCalls kOwnAssemblyCalls;

}  // namespace asn1
