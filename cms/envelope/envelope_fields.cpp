/*
 * Builds and checks the fixed byte patterns of an enveloped message by copying and comparing whole
 * DER encodings, with no parser. Each writing function has a layout of constant length, and the
 * two reading functions accept exactly what their writing partners produce. A change to a layout
 * must therefore be made on both sides, or decryption refuses the messages encryption makes.
 */
#include "cms/envelope/envelope_fields.h"

#include <cstring>

namespace cms {
namespace {

// The DER of 1.2.643.2.2.30.1 (the hash parameter set), closing both
// public-key parameter sequences.
constexpr uint8_t kHashSetDer[9] = {0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1E, 0x01};
constexpr uint8_t kCipherSetDer[9] = {0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1F, 0x01};

// SEQUENCE { 1.2.643.2.2.<arc>.<last>, 1.2.643.2.2.30.1 }.
void public_key_parameters(uint8_t arc, uint8_t last, uint8_t out[20]) {
  // The length 0x12 is 18: two identifiers of 9 bytes each. The 11 bytes here and the 9 that
  // follow fill the 20 of out.
  const uint8_t head[11] = {0x30, 0x12, 0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, arc, last};
  std::memcpy(out, head, sizeof head);
  std::memcpy(out + sizeof head, kHashSetDer, sizeof kHashSetDer);
}

}  // namespace

const uint8_t kEnvelopedDataOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};
const uint8_t kGost28147Oid[7] = {6, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x15};
const uint8_t kCipherParamSetAOid[8] = {7, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1F, 0x01};

const uint8_t kKeyEncryptionParameters[kKeyEncryptionParametersBytes] = {
    0x30, 0x12, 0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x23, 0x02,
    0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1E, 0x01};

bool ephemeral_key_parameters(char letter, uint8_t out[kEphemeralParametersBytes]) {
  switch (letter) {
    case 'A':
    case 'B':
    case 'C':
      public_key_parameters(0x23, static_cast<uint8_t>(letter - 'A' + 1), out);
      return true;
    case 'X':
    case 'Y':
      // X counts from 0, unlike A, which counts from 1: Y gives 1, C gives 3.
      public_key_parameters(0x24, static_cast<uint8_t>(letter - 'X'), out);
      return true;
    default:
      return false;
  }
}

void content_encryption_parameters(const uint8_t iv[kIvBytes], uint8_t out[kContentParametersBytes]) {
  // The length 0x13 is 19: 2 + 8 for the IV's OCTET STRING and 9 for the identifier.
  out[0] = 0x30;
  out[1] = 0x13;
  out[2] = 0x04;
  out[3] = 0x08;
  std::memcpy(out + 4, iv, kIvBytes);
  std::memcpy(out + 4 + kIvBytes, kCipherSetDer, sizeof kCipherSetDer);
}

bool iv_of_content_parameters(const uint8_t* parameters, std::size_t length, uint8_t iv[kIvBytes]) {
  // The exact length is settled first, so the comparisons below stay inside the input; iv is
  // written only once everything matches.
  if (parameters == nullptr || length != kContentParametersBytes) return false;
  const uint8_t head[4] = {0x30, 0x13, 0x04, 0x08};
  if (std::memcmp(parameters, head, sizeof head) != 0) return false;
  if (std::memcmp(parameters + 4 + kIvBytes, kCipherSetDer, sizeof kCipherSetDer) != 0) return false;
  std::memcpy(iv, parameters + 4, kIvBytes);
  return true;
}

void ephemeral_key_field(const uint8_t key[kPublicKeyBytes], uint8_t out[kEphemeralKeyFieldBytes]) {
  out[0] = 0x04;
  out[1] = 0x40;
  std::memcpy(out + 2, key, kPublicKeyBytes);
}

const uint8_t* key_of_ephemeral_field(const uint8_t* field, std::size_t length) {
  if (field == nullptr || length != kEphemeralKeyFieldBytes || field[0] != 0x04 || field[1] != 0x40) return nullptr;
  // This points into the caller's field and lives no longer than it.
  return field + 2;
}

}  // namespace cms
