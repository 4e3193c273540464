// PKCS#10 requests as the request tests read them: handles that free
// themselves, encodings by the size query, a request rebuilt field by field
// from the getters of another, and the checks run on every request file of
// a GOST PKI set (make_gost_req.sh).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"

namespace asn1_test {

struct RequestDeleter {
  void operator()(Pkcs10CertReq* request) const { FreePKCS10CertReq(request); }
};
using RequestHandle = std::unique_ptr<Pkcs10CertReq, RequestDeleter>;

struct ExtensionsDeleter {
  void operator()(X509Extensions* slot) const { FreeX509Extensions(slot); }
};
using ExtensionsHandle = std::unique_ptr<X509Extensions, ExtensionsDeleter>;

// 1.2.840.113549.1.9.14 as a LengthPrefixedOid.
extern const uint8_t kExtensionRequestOid[10];

RequestHandle decode_request(const std::vector<uint8_t>& der);
std::vector<uint8_t> encode_request(const Pkcs10CertReq* request);
std::vector<uint8_t> request_tbs(const Pkcs10CertReq* request);

// Appends the name's entries one by one to `to`, each RDN's first entry
// opening a new RDN.
void copy_name_entries(const X509Name* from, X509Name* to);

// A new request holding, field by field, what the getters read from
// `source`; its requested extensions go through Get/SetPKCS10CertReqExtensions.
RequestHandle rebuild_request(Pkcs10CertReq* source);

// Each req_<set>.der of the folder reads back to its own bytes, its
// to-be-signed part is the file's, the rebuilt copy encodes the same, and
// the subject and key are those of the set's user certificate.
void check_request_files(const std::string& folder);

}  // namespace asn1_test
