// Reads, from an enveloped message, what cr_ssl_decrypt_data needs for the
// recipient identified by a 64-byte public key: every field checked for
// the one form this library's decryption knows.
#pragma once

#include <cstdint>
#include <vector>

#include "cms/envelope/envelope_fields.h"
#include "cms/envelope/envelope_handles.h"

namespace cms {

struct RecipientFields {
  uint8_t encrypted_key[kEncryptedKeyBytes];
  uint8_t mac[kMacBytes];
  uint8_t ukm[kUkmBytes];
  uint8_t ephemeral_key[kPublicKeyBytes];
  uint8_t iv[kIvBytes];
};

class EnvelopedMessageReader {
 public:
  // 331 when the ContentInfo holds no EnvelopedData; the decoders' codes.
  int read(uint8_t* message, uint32_t length);

  // The fields of the first key-transport recipient whose identifier is
  // the subjectKeyIdentifier `public_key`: 4 when there is none, 3 when a
  // field (or the content encryption's parameters) has another form.
  int recipient(const uint8_t public_key[kPublicKeyBytes], RecipientFields& fields) const;

  // The encrypted content by the size query.
  int content(uint8_t* out, uint32_t* size) const;

 private:
  KeyTrans* find_recipient(const uint8_t public_key[kPublicKeyBytes]) const;

  ContentInfoOwner content_info_;
  EnvelopedDataOwner enveloped_data_;
};

}  // namespace cms
