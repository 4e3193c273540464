// CMS enveloped data as the tests read it: handles that free themselves,
// and an EnvelopedData rebuilt field by field from the getters of another,
// down to each recipient's GostR3410-KeyTransport.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"

namespace asn1_test {

struct EnvelopedDataDeleter {
  void operator()(CmsEnvelopedData* env) const { FreeCmsEnvelopedData(env); }
};
using EnvelopedDataHandle = std::unique_ptr<CmsEnvelopedData, EnvelopedDataDeleter>;

struct KeyTransDeleter {
  void operator()(KeyTrans* kt) const { FreeKeyTrans(kt); }
};
using KeyTransHandle = std::unique_ptr<KeyTrans, KeyTransDeleter>;

struct KeyTransportDeleter {
  void operator()(GostR3410KeyTransport* kt) const { FreeGostR3410KeyTransport(kt); }
};
using KeyTransportHandle = std::unique_ptr<GostR3410KeyTransport, KeyTransportDeleter>;

// 1.2.840.113549.1.7.3 as a LengthPrefixedOid.
extern const uint8_t kEnvelopedDataOid[10];

// The files of a set that make_gost_enveloped.sh writes, each with the file
// its DER re-encoding must equal: itself, or OpenSSL's DER of a BER one.
struct EnvelopedFile {
  std::string file;
  std::string der;
};
inline const std::vector<EnvelopedFile>& enveloped_files() {
  static const std::vector<EnvelopedFile> files = {
      {"cms_enveloped.der", "cms_enveloped.der"},
      {"cms_enveloped_keyid.der", "cms_enveloped_keyid.der"},
      {"cms_enveloped_stream.ber", "cms_enveloped_stream.der"},
      {"cms_enveloped_stream.der", "cms_enveloped_stream.der"},
  };
  return files;
}

// The EnvelopedData inside a ContentInfo file (a failed test and null when
// it does not decode).
EnvelopedDataHandle enveloped_data_of(std::vector<uint8_t> content_info);
std::vector<uint8_t> encode_enveloped_data(const CmsEnvelopedData* env);
// A ContentInfo of type envelopedData around the EnvelopedData's DER.
std::vector<uint8_t> content_info_of(const CmsEnvelopedData* env);

// A GostR3410-KeyTransport decoded from the bytes (a failed test and null
// when they do not decode).
KeyTransportHandle key_transport_of(std::vector<uint8_t> der);
std::vector<uint8_t> encode_key_transport(const GostR3410KeyTransport* kt);

// New structures holding, field by field, what the getters read from
// `source`; a KeyTrans's encryptedKey is rebuilt as a GostR3410-KeyTransport.
KeyTransportHandle rebuild_key_transport(const GostR3410KeyTransport* source);
KeyTransHandle rebuild_key_trans(KeyTrans* source);
EnvelopedDataHandle rebuild_enveloped_data(CmsEnvelopedData* source);

// Every enveloped file of the set encodes back to its DER, read as an
// EnvelopedData (and, when DER, as a ContentInfo), and so does its rebuilt
// copy.
void check_enveloped_files(const std::string& folder);

}  // namespace asn1_test
