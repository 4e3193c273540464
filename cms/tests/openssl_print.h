// What `openssl cms -cmsout -print` shows of an enveloped message, read
// from its text: each key-transport recipient's subjectKeyIdentifier and
// encryptedKey (the GostR3410-KeyTransport's DER), the content
// encryption's IV and the encrypted content.
#pragma once

#include <string>
#include <vector>

#include "cms/tests/der_walk.h"

namespace cms_test {

struct PrintedRecipient {
  Bytes key_id;
  Bytes encrypted_key;
  std::string text;  // the recipient's lines
};

struct PrintedEnvelope {
  std::vector<PrintedRecipient> recipients;
  Bytes iv;
  Bytes content;
  std::string content_encryption;  // the content encryption's lines
};

PrintedEnvelope parse_cms_print(const std::string& text);

// The fields of a GostR3410-KeyTransport without a maskKey, read by the
// tests' own DER reader.
struct TransportFields {
  Bytes encrypted_key, mac, ukm, ephemeral_key;
};
TransportFields transport_fields(const Bytes& der);

}  // namespace cms_test
