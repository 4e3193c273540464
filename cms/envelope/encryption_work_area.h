// What EncryptCms keeps per recipient between the key transport and the
// message: the recipient's key and what cr_ssl_encrypt_key wrote for it,
// in one block for the largest recipient count, wiped when released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cms/envelope/envelope_fields.h"
#include "cms/envelope/secret_buffer.h"

namespace cms {

class EncryptionWorkArea {
 public:
  EncryptionWorkArea();

  bool allocated() const { return block_.data() != nullptr; }

  std::uint8_t* recipient_key(int i) const { return field(i, kRecipientKey); }
  std::uint8_t* ukm(int i) const { return field(i, kUkm); }
  std::uint8_t* encrypted_key(int i) const { return field(i, kEncryptedKey); }
  std::uint8_t* mac(int i) const { return field(i, kMac); }
  std::uint8_t* ephemeral_key(int i) const { return field(i, kEphemeralKey); }

 private:
  // Each field's offset inside one recipient's slot.
  static constexpr std::size_t kRecipientKey = 0;
  static constexpr std::size_t kUkm = kRecipientKey + kPublicKeyBytes;
  static constexpr std::size_t kEncryptedKey = kUkm + kUkmBytes;
  static constexpr std::size_t kMac = kEncryptedKey + kEncryptedKeyBytes;
  static constexpr std::size_t kEphemeralKey = kMac + kMacBytes;
  static constexpr std::size_t kSlotBytes = kEphemeralKey + kPublicKeyBytes;

  std::uint8_t* field(int i, std::size_t offset) const {
    return block_.data() + static_cast<std::size_t>(i) * kSlotBytes + offset;
  }

  SecretBuffer block_;
};

}  // namespace cms
