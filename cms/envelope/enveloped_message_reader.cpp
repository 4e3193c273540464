/*
 * Takes an enveloped message apart in two decoding steps, the outer ContentInfo and then the
 * EnvelopedData inside it, and keeps both decoded structures in the reader. read() has to succeed
 * before recipient() or content() is called, because both work on the structure it leaves in
 * enveloped_data_. recipient() finds the matching entry, decodes the key transport nested in its
 * encrypted key and adds the IV, which belongs to the message as a whole. content() hands out the
 * ciphertext still encrypted.
 */
#include "cms/envelope/enveloped_message_reader.h"

#include <cstring>

#include "cms/cms_result.h"
#include "cms/checking/signed_data_reader.h"

namespace cms {
namespace {

// A field of exactly `expected` bytes into `out`, else 3.
template <typename Getter>
int exact_field(Getter get, uint8_t* out, uint32_t expected) {
  // The room is larger than any field asked for (32, 4 and 8 bytes), so a field that is somewhat
  // too long still arrives and is refused by its size. A 5-byte MAC gives size 5 against 4, hence
  // 3, with out untouched.
  uint8_t room[64];
  uint32_t size = sizeof room;
  if (get(room, &size) != CMS_OK || size != expected) return CMS_ERR_SEEK;
  std::memcpy(out, room, expected);
  return CMS_OK;
}

}  // namespace

int EnvelopedMessageReader::read(uint8_t* message, uint32_t length) {
  CmsContentInfo* info = nullptr;
  int result = CMS_ASN1(DecodeCmsContentInfo)(message, length, &info);
  // Ownership is taken before the result is looked at, so a structure handed back along with an
  // error is freed too. The raw info stays valid below because the member holds it.
  content_info_.reset(info);
  if (result != CMS_OK) return result;
  uint8_t type[100] = {};
  uint32_t type_size = sizeof type;
  result = CMS_ASN1(GetCmsContentInfoTypeOid)(info, type, &type_size);
  if (result != CMS_OK) return result;
  if (CMS_ASN1(IsOidEquals)(type, kEnvelopedDataOid) == 0) return CMS_ERR_NOT_ENVELOPED_DATA;
  std::vector<uint8_t> envelope;
  result = query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCmsContentInfoContent)(info, out, size); }, envelope);
  if (result != CMS_OK) return result;
  CmsEnvelopedData* decoded = nullptr;
  result = CMS_ASN1(DecodeCmsEnvelopedData)(envelope.data(), static_cast<uint32_t>(envelope.size()), &decoded);
  enveloped_data_.reset(decoded);
  return result;
}

KeyTrans* EnvelopedMessageReader::find_recipient(const uint8_t public_key[kPublicKeyBytes]) const {
  uint32_t count = 0;
  if (CMS_ASN1(GetCmsEnvelopedDataRecipientInfosCount)(enveloped_data_.get(), &count) != CMS_OK) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    void* value = nullptr;
    int type = 0;
    // Type 1 is key transport, the number the writer adds its recipients under. Entries of another
    // type, or ones that can't be read, are passed over so that a later one can still match.
    if (CMS_ASN1(GetCmsEnvelopedDataRecipientInfo)(enveloped_data_.get(), i, &value, &type) != CMS_OK || type != 1)
      continue;
    KeyTrans* kt = static_cast<KeyTrans*>(value);
    X509Name* issuer = nullptr;
    uint8_t serial[64];
    uint32_t serial_size = sizeof serial;
    uint8_t key_id[kPublicKeyBytes];
    uint32_t key_id_size = sizeof key_id;
    if (CMS_ASN1(GetKeyTransRecipientIdentifier)(kt, &issuer, serial, &serial_size, key_id, &key_id_size) != CMS_OK)
      continue;
    // An issuer means the recipient is named by issuer and serial number instead. The size is
    // compared before the bytes, so a shorter identifier can't match on leftover contents of
    // key_id. If two entries carry the same key, the first wins.
    if (issuer == nullptr && key_id_size == kPublicKeyBytes && std::memcmp(key_id, public_key, kPublicKeyBytes) == 0)
      return kt;
  }
  return nullptr;
}

// The fields are filled one after another, so after a failure some may already be set; they are
// complete only with CMS_OK.
int EnvelopedMessageReader::recipient(const uint8_t public_key[kPublicKeyBytes], RecipientFields& fields) const {
  KeyTrans* kt = find_recipient(public_key);
  if (kt == nullptr) return CMS_ERR_NO_SESSION_KEY;
  std::vector<uint8_t> der;
  int result =
      query_bytes([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetKeyTransEncryptedKey)(kt, out, size); }, der);
  if (result != CMS_OK) return result;
  GostR3410KeyTransport* decoded = nullptr;
  result = CMS_ASN1(DecodeGostR3410KeyTransport)(der.data(), static_cast<uint32_t>(der.size()), &decoded);
  KeyTransportOwner transport(decoded);
  if (result != CMS_OK) return result;
  const GostR3410KeyTransport* t = transport.get();
  result = exact_field([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetGostR3410KeyTransportEncryptedKey)(t, out, size); },
                       fields.encrypted_key, kEncryptedKeyBytes);
  if (result == CMS_OK)
    result = exact_field([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetGostR3410KeyTransportMacKey)(t, out, size); },
                         fields.mac, kMacBytes);
  if (result == CMS_OK)
    result = exact_field([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetGostR3410KeyTransportUkm)(t, out, size); },
                         fields.ukm, kUkmBytes);
  if (result != CMS_OK) return result;
  // 100 bytes leave room beyond the 66 of the one accepted form, so the exact length is judged by
  // key_of_ephemeral_field.
  uint8_t ephemeral[100];
  uint32_t ephemeral_size = sizeof ephemeral;
  if (CMS_ASN1(GetGostR3410KeyTransportEphemeralPublicKey)(t, ephemeral, &ephemeral_size) != CMS_OK) return CMS_ERR_SEEK;
  const uint8_t* key = key_of_ephemeral_field(ephemeral, ephemeral_size);
  if (key == nullptr) return CMS_ERR_SEEK;
  std::memcpy(fields.ephemeral_key, key, kPublicKeyBytes);

  // The cipher and its parameters are checked even though only the IV is kept: the decryption call
  // takes no cipher or parameter set, so another one has to be refused here.
  uint8_t oid[64];
  uint32_t oid_size = sizeof oid;
  uint8_t parameters[64];
  uint32_t parameters_size = sizeof parameters;
  if (CMS_ASN1(GetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters)(enveloped_data_.get(), oid, &oid_size,
                                                                              parameters, &parameters_size) != CMS_OK)
    return CMS_ERR_SEEK;
  if (CMS_ASN1(IsOidEquals)(oid, kGost28147Oid) == 0) return CMS_ERR_SEEK;
  if (!iv_of_content_parameters(parameters, parameters_size, fields.iv)) return CMS_ERR_SEEK;
  return CMS_OK;
}

// DecryptCms calls this twice, first with a null out for the length and then with a buffer of that
// length; for empty content it leaves out the second call.
int EnvelopedMessageReader::content(uint8_t* out, uint32_t* size) const {
  return CMS_ASN1(GetCmsEnvelopedDataEncryptedContent)(enveloped_data_.get(), out, size);
}

}  // namespace cms
