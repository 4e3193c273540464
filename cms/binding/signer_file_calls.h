// The ASN.1 functions this library bound, in the form the code it shares
// with the ASN.1 library (asn1/signer_files/) takes them.
#pragma once

#include "asn1/signer_files/signed_data_assembly.h"
#include "asn1/signer_files/signer_files.h"

namespace cms {

const signer_files::Asn1Calls& signer_file_calls();
const signer_files::AssemblyCalls& assembly_calls();

}  // namespace cms
