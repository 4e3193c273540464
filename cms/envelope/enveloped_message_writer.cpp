/*
 * Builds the message from the inside out: a key transport for each recipient, wrapped in a
 * KeyTrans, collected in an EnvelopedData, whose encoding becomes the content of a ContentInfo.
 * Slot i of the work area and letters[i] describe the same recipient, so both must keep the order
 * EncryptCms filled them in. Library calls run as a chain in which the first failure skips the
 * rest and its code is returned. Each structure gets an owner right after its creation, so early
 * returns free it.
 */
#include "cms/envelope/enveloped_message_writer.h"

#include <vector>

#include "cms/cms_result.h"
#include "cms/envelope/envelope_handles.h"
#include "cms/checking/signed_data_reader.h"
#include "cms/signing/signing_identifiers.h"

namespace cms {
namespace {

// The recipient's GostR3410-KeyTransport, encoded into `der`.
int encode_key_transport(const EncryptionWorkArea& area, int i, char letter, std::vector<uint8_t>& der) {
  GostR3410KeyTransport* made = nullptr;
  int result = CMS_ASN1(CreateGostR3410KeyTransport)(&made);
  KeyTransportOwner transport(made);
  if (result != CMS_OK) return result;
  uint8_t ephemeral_parameters[kEphemeralParametersBytes];
  // EncryptCms has already refused unknown letters before encrypting anything; here the check also
  // keeps unset parameter bytes out of the message.
  if (!ephemeral_key_parameters(letter, ephemeral_parameters)) return CMS_ERR_PARAM;
  uint8_t ephemeral_field[kEphemeralKeyFieldBytes];
  // The field is 66 bytes, the two header bytes and the 64 of the key, which is the form the
  // reader insists on.
  ephemeral_key_field(area.ephemeral_key(i), ephemeral_field);
  GostR3410KeyTransport* t = transport.get();
  result = CMS_ASN1(SetGostR3410KeyTransportEncryptedKey)(t, area.encrypted_key(i), kEncryptedKeyBytes);
  if (result == CMS_OK) result = CMS_ASN1(SetGostR3410KeyTransportMacKey)(t, area.mac(i), kMacBytes);
  // This is the same parameter set that content_encryption_parameters puts beside the IV, there as
  // a full encoding and here length-prefixed.
  if (result == CMS_OK) result = CMS_ASN1(SetGostR3410KeyTransportEncryptionParamSetOid)(t, kCipherParamSetAOid);
  if (result == CMS_OK)
    result = CMS_ASN1(SetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters)(
        t, kGost2001SignatureOid, ephemeral_parameters, kEphemeralParametersBytes);
  if (result == CMS_OK)
    result = CMS_ASN1(SetGostR3410KeyTransportEphemeralPublicKey)(t, ephemeral_field, kEphemeralKeyFieldBytes);
  if (result == CMS_OK) result = CMS_ASN1(SetGostR3410KeyTransportUkm)(t, area.ukm(i), kUkmBytes);
  if (result != CMS_OK) return result;
  return query_bytes([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(EncodeGostR3410KeyTransport)(t, out, size); },
                     der);
}

int add_recipient(CmsEnvelopedData* envelope, const EncryptionWorkArea& area, int i, char letter) {
  std::vector<uint8_t> transport;
  int result = encode_key_transport(area, i, letter, transport);
  if (result != CMS_OK) return result;
  KeyTrans* made = nullptr;
  result = CMS_ASN1(CreateKeyTrans)(&made);
  KeyTransOwner recipient(made);
  if (result != CMS_OK) return result;
  KeyTrans* kt = recipient.get();
  result = CMS_ASN1(SetKeyTransVersion)(kt, 0);
  if (result == CMS_OK)
    result = CMS_ASN1(SetKeyTransRecipientIdentifierSubjectKeyIdentifier)(kt, area.recipient_key(i), kPublicKeyBytes);
  if (result == CMS_OK)
    result = CMS_ASN1(SetKeyTransKeyEncryptionAlgorithmOidAndParameters)(kt, kGost2001SignatureOid, kKeyEncryptionParameters,
                                                                        kKeyEncryptionParametersBytes);
  // The encrypted key is not the bare 32 bytes but the whole encoded key transport, which the
  // reader decodes as a structure of its own.
  if (result == CMS_OK)
    result = CMS_ASN1(SetKeyTransEncryptedKey)(kt, transport.data(), static_cast<uint32_t>(transport.size()));
  // The 1 marks the entry as key transport; the reader skips entries with any other type.
  if (result == CMS_OK) result = CMS_ASN1(AddCmsEnvelopedDataRecipientInfo)(envelope, 1, kt);
  // Once added, the recipient belongs to the envelope.
  if (result == CMS_OK) recipient.release();
  return result;
}

int encode_enveloped_data(const EncryptionWorkArea& area, const char* letters, int recipient_count,
                          const EncryptedContent& content, std::vector<uint8_t>& der) {
  CmsEnvelopedData* made = nullptr;
  int result = CMS_ASN1(CreateCmsEnvelopedData)(&made);
  EnvelopedDataOwner envelope(made);
  if (result != CMS_OK) return result;
  CmsEnvelopedData* env = envelope.get();
  result = CMS_ASN1(SetCmsEnvelopedDataVersion)(env, 0);
  // With three recipients and a failure at the second, the third is not tried, and the guarded
  // steps below are skipped as well.
  for (int i = 0; i < recipient_count && result == CMS_OK; ++i) result = add_recipient(env, area, i, letters[i]);
  uint8_t parameters[kContentParametersBytes];
  content_encryption_parameters(content.iv, parameters);
  if (result == CMS_OK) result = CMS_ASN1(SetCmsEnvelopedDataEncryptedContentTypeOid)(env, kDataOid);
  if (result == CMS_OK)
    result = CMS_ASN1(SetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters)(env, kGost28147Oid, parameters,
                                                                                     kContentParametersBytes);
  if (result == CMS_OK)
    result = CMS_ASN1(SetCmsEnvelopedDataEncryptedContent)(env, content.bytes->data(), content.length);
  // The library keeps one copy of the content: the envelope's from here on.
  content.bytes->release();
  if (result != CMS_OK) return result;
  return query_bytes([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(EncodeCmsEnvelopedData)(env, out, size); },
                     der);
}

}  // namespace

int write_enveloped_message(const EncryptionWorkArea& area, const char* letters, int recipient_count,
                            const EncryptedContent& content, uint8_t* out, uint32_t* length) {
  // Declared outside the block because it has to outlive the envelope's encoding and be encoded
  // itself at the end.
  ContentInfoOwner info;
  {
    // The envelope's encoding lives only until the ContentInfo holds it.
    std::vector<uint8_t> envelope;
    int result = encode_enveloped_data(area, letters, recipient_count, content, envelope);
    if (result != CMS_OK) return result;
    CmsContentInfo* made = nullptr;
    result = CMS_ASN1(CreateCmsContentInfo)(&made);
    // The owner takes the structure before the result is checked; made stays usable for the
    // setters below.
    info.reset(made);
    if (result == CMS_OK) result = CMS_ASN1(SetCmsContentInfoTypeOid)(made, kEnvelopedDataOid);
    if (result == CMS_OK)
      result = CMS_ASN1(SetCmsContentInfoContent)(made, envelope.data(), static_cast<uint32_t>(envelope.size()));
    if (result != CMS_OK) return result;
  }
  // The caller's out and length go straight to the encoder, and its code is the answer of
  // EncryptCms. Nothing earlier looks at out, so a call with a null out has already done the
  // complete encryption when it gets here.
  return CMS_ASN1(EncodeCmsContentInfo)(info.get(), out, length);
}

}  // namespace cms
