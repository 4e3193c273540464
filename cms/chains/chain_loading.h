// Lists built from the files of a path pattern: certificates (PEM or DER,
// or every certificate of a SignedData file) or CRLs valid at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "cms/chains/chain_list.h"

namespace cms {

// What CreateCertificateOrCrlChainByPath does past its argument checks.
int load_chain(bool want_crl, const char* pattern, CrlChainNode** list, int mode);

// One file's bytes added to the list as loading adds them, the node named
// `path`: a CRL valid at `now` (337 when the bytes are no CRL; outside its
// validity 334 with mode 1, else left out), or a certificate, or the
// certificates of a SignedData (anything else is passed over).
int add_list_bytes(bool want_crl, std::vector<uint8_t> bytes, const char* path, const LibraryTime* now, int mode,
                   CrlChainNode** list);

// 0, or 334 when the time lies outside the CRL's thisUpdate..nextUpdate
// (a CRL without nextUpdate stays valid from its thisUpdate on).
int check_crl_time(const LibraryTime* time, const X509Crl* crl);

}  // namespace cms
