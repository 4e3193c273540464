// A certificate checked against one CRL and against a list of CRLs.
#pragma once

#include "asn1/asn1_api.h"
#include "cms/chains/chain_list.h"

namespace cms {

// 0 when not listed; 332 when listed (with a revocation time: only when
// that time is not earlier than the entry's revocation date), the entry's
// index written to `index` when given; 327 or 334 when the certificate or
// the CRL is not valid at the time; the ASN.1 library's codes.
int check_certificate_by_crl(const LibraryTime* time, const LibraryTime* revocation_time, Certificate* certificate,
                             const X509Crl* crl, int* index);

// Each CRL of the list in turn (the report appended to the log): the
// first code other than 0 ends it; an empty list gives 0.
int check_certificate_by_crl_list(const LibraryTime* time, const LibraryTime* revocation_time,
                                  Certificate* certificate, const CrlChainNode* crls, const char* log_path);

}  // namespace cms
