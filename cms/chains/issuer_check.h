// Whether a certificate or a CRL was issued by a candidate certificate:
// names, key identifiers, the candidate's right to issue, the signature
// with the candidate's key and the validity at a time; and the search for
// the issuer in one list. Times here are never null (exports take "now"
// when they start).
#pragma once

#include "asn1/asn1_api.h"
#include "cms/chains/chain_list.h"

namespace cms {

// 0, 327 outside notBefore..notAfter, 32 for a null certificate.
int check_certificate_time(const LibraryTime* time, const Certificate* certificate);

// 0 when the candidate issued the certificate and the certificate is
// valid at the time; 321 for other names or a candidate that may not issue
// certificates (basicConstraints cA FALSE, or keyUsage without
// keyCertSign; a certificate checked against itself is not asked); the
// signature check's code; 327.
int check_certificate_by_certificate(const LibraryTime* time, Certificate* certificate, Certificate* candidate);

// The same for a CRL: 321 also for an authority key identifier other than
// the candidate's subject key identifier (322 when the candidate has none)
// and for a candidate that may not sign CRLs (cA FALSE, or keyUsage
// without cRLSign); 334 outside thisUpdate..nextUpdate.
int check_crl_by_certificate(const LibraryTime* time, X509Crl* crl, Certificate* candidate);

// The issuer in one list: the first node that answers 0; else the last
// node that answered 2, 327 or 329 (for a CRL also 334) with its code;
// else 326 with no issuer. The issuer and its file name stay the list's.
struct IssuerFound {
  Certificate* certificate = nullptr;
  const char* file = nullptr;
};
int find_certificate_issuer(const LibraryTime* time, Certificate* certificate, const CrlChainNode* pool,
                            IssuerFound& issuer);
int find_crl_issuer(const LibraryTime* time, X509Crl* crl, const CrlChainNode* pool, IssuerFound& issuer);

// 0 when the certificate is self-signed and valid at the time.
int check_self_signed(const LibraryTime* time, Certificate* certificate);

}  // namespace cms
