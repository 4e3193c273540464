// Writes the enveloped message of an encryption: one key-transport
// recipient per key, identified by the key itself, around the content
// cr_ssl_encrypt_data enciphered, inside a ContentInfo.
#pragma once

#include <cstdint>

#include "cms/envelope/encryption_work_area.h"
#include "cms/envelope/secret_buffer.h"

namespace cms {

struct EncryptedContent {
  SecretBuffer* bytes;  // released as soon as the message holds them
  uint32_t length;
  const uint8_t* iv;    // kIvBytes
};

// The message by the size query into out / *length. Recipient i's fields
// are the work area's slot i, its parameter set `letters[i]` (checked by
// the caller). The ASN.1 library's codes pass up.
int write_enveloped_message(const EncryptionWorkArea& area, const char* letters, int recipient_count,
                            const EncryptedContent& content, uint8_t* out, uint32_t* length);

}  // namespace cms
