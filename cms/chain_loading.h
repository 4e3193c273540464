// Lists built from the files of a path pattern: certificates (PEM or DER,
// or every certificate of a SignedData file) or CRLs valid at a time.
#pragma once

#include "cms/chain_list.h"

namespace cms {

// What CreateCertificateOrCrlChainByPath does past its argument checks.
int load_chain(bool want_crl, const char* pattern, CrlChainNode** list, int mode);

// 0, or 334 when the time lies outside the CRL's thisUpdate..nextUpdate
// (a CRL without nextUpdate stays valid from its thisUpdate on).
int check_crl_time(const LibraryTime* time, const X509Crl* crl);

}  // namespace cms
