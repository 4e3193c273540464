// The user's certificates for CMS signing (the shared key steps read them
// while the signature key loads), and the console's reading of them on
// their own.
#pragma once

#include "operations/keys/user_certs.h"

namespace console {

class Tool;

using operations::CertificateStore;
using operations::cert_store_limit;
using operations::read_cert_file;

// Fills tool.user_certificates afresh and decodes them; ends the run (100,
// or the read's code) when there is none, too many, or one cannot be read.
void load_cert_store(Tool& tool);

}  // namespace console
