/*
 * Turns enveloped-data files into structures and back to bytes, and compares the bytes with what a
 * set of files expects. check_enveloped_files drives it: each input is unwrapped by
 * enveloped_data_of, wrapped again by content_info_of, then rebuilt from its getters and wrapped
 * once more. The rebuild goes from the outside in, from envelope to recipients to the key
 * transport inside each encryptedKey. Mismatches are recorded as gtest failures, mostly with
 * EXPECT, so a rebuild goes on after a failed step. Handles own what the C-style calls create,
 * except for recipients, which pass to the envelope they are added to.
 */
#include "asn1/tests/enveloped_fixture.h"

#include <gtest/gtest.h>

#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"

namespace asn1_test {

// The first byte counts the nine content octets after it, which is why the type setter can take
// this array without a length argument.
const uint8_t kEnvelopedDataOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};

namespace {

// An ANY holding a whole element, as the other recipient kinds are kept.
const Asn1TypeDescriptor kAnyElement = {0, 0, 0, ASN1_KIND_ANY, -1, sizeof(Asn1ScalarValue), nullptr, 0, nullptr};

// data() of an empty vector may or may not be null, so optional fields go through this to hand the
// setters a definite null together with length 0.
const uint8_t* or_null(const std::vector<uint8_t>& bytes) { return bytes.empty() ? nullptr : bytes.data(); }
uint32_t size_of(const std::vector<uint8_t>& bytes) { return static_cast<uint32_t>(bytes.size()); }

// Algorithm getters: the identifier into `oid`, the parameters returned.
template <typename Getter>
std::vector<uint8_t> algorithm(Getter get, std::vector<uint8_t>* oid) {
  uint8_t buffer[64];
  uint32_t oid_size = sizeof buffer;
  int result = 0;
  std::vector<uint8_t> params = queried_bytes(
      [&](uint8_t* out, uint32_t* size) {
        // The getter overwrites oid_size with the identifier's real length, so each run of the
        // lambda has to start again from the full capacity of 64.
        oid_size = sizeof buffer;
        return get(buffer, &oid_size, out, size);
      },
      &result);
  EXPECT_EQ(result, 0);
  // EXPECT does not stop the helper, so a failed getter leaves `oid` empty here rather than filled
  // with bytes the getter may not have written.
  oid->assign(buffer, buffer + (result == 0 ? oid_size : 0));
  return params;
}

// Returns void because the ASSERT macros need it. A failed ASSERT ends only this helper, and
// rebuild_enveloped_data carries on with the recipients.
void copy_originator(const CmsEnvelopedData* from, CmsEnvelopedData* to) {
  uint32_t count = 0;
  ASSERT_EQ(GetCmsEnvelopedDataCertificatesCount(from, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 0;
    const std::vector<uint8_t> element = queried_bytes([&](uint8_t* out, uint32_t* size) {
      return GetCmsEnvelopedDataEncodedCertificate(from, i, &kind, out, size);
    });
    // `kind` was filled in by the getter while queried_bytes ran, so the add has to come after the
    // query.
    ASSERT_EQ(AddCmsEnvelopedDataEncodedCertificate(to, kind, element.data(), size_of(element)), 0);
  }
  ASSERT_EQ(GetCmsEnvelopedDataCrlsCount(from, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 0;
    const std::vector<uint8_t> element = queried_bytes(
        [&](uint8_t* out, uint32_t* size) { return GetCmsEnvelopedDataEncodedCrl(from, i, &kind, out, size); });
    // Getter and adder number the other revocation kinds differently: an entry added as kind 5
    // reads back as kind 2, and the adder refuses 2 with ASN1_ERR_CHOICE. Only kind 1 can be
    // passed straight from one to the other.
    ASSERT_EQ(kind, 1) << "only CRLs are copied";
    ASSERT_EQ(AddCmsEnvelopedDataEncodedCrl(to, kind, element.data(), size_of(element)), 0);
  }
}

// The value read from `from` still belongs to it, so a new object is made for `to`: type 1 is
// rebuilt field by field, types 2 to 5 are decoded again from their raw element.
void copy_recipient(CmsEnvelopedData* from, uint32_t index, CmsEnvelopedData* to) {
  void* value = nullptr;
  int type = 0;
  ASSERT_EQ(GetCmsEnvelopedDataRecipientInfo(from, index, &value, &type), 0);
  ASSERT_NE(value, nullptr);
  if (type == 1) {
    KeyTransHandle kt = rebuild_key_trans(static_cast<KeyTrans*>(value));
    ASSERT_TRUE(kt);
    // Ownership moves only when the add succeeds. If it fails, ASSERT returns while kt still owns
    // the structure and frees it; releasing earlier would leak it, and not releasing after success
    // would free it twice.
    ASSERT_EQ(AddCmsEnvelopedDataRecipientInfo(to, 1, kt.get()), 0);
    kt.release();  // the EnvelopedData's now
    return;
  }
  ASSERT_GE(type, 2);
  ASSERT_LE(type, 5);
  const auto* element = static_cast<const Asn1ScalarValue*>(value);
  void* copy = nullptr;
  uint32_t consumed = 0;
  ASSERT_EQ(Asn1DecodeItem(element->bytes, element->length, &kAnyElement, &copy, &consumed), 0);
  const int result = AddCmsEnvelopedDataRecipientInfo(to, type, copy);
  // EXPECT and not ASSERT, because an early return here would skip the free below and leak the
  // copy that the envelope refused.
  EXPECT_EQ(result, 0);
  if (result != 0) FreeAsn1Object(&kAnyElement, copy);
}

}  // namespace

// The parameter is a copy because the decoder takes a writable buffer. The returned handle
// outlives both local buffers, so this relies on the decoded envelope not pointing into them.
EnvelopedDataHandle enveloped_data_of(std::vector<uint8_t> content_info) {
  CmsContentInfo* ci = nullptr;
  EXPECT_EQ(DecodeCmsContentInfo(content_info.data(), size_of(content_info), &ci), 0);
  // Wrapped before the null check, so each way out of the function frees the ContentInfo.
  ContentInfoHandle ci_handle(ci);
  if (ci == nullptr) return nullptr;
  std::vector<uint8_t> content =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetCmsContentInfoContent(ci, out, size); });
  CmsEnvelopedData* env = nullptr;
  EXPECT_EQ(DecodeCmsEnvelopedData(content.data(), size_of(content), &env), 0);
  return EnvelopedDataHandle(env);
}

std::vector<uint8_t> encode_enveloped_data(const CmsEnvelopedData* env) {
  int result = 0;
  std::vector<uint8_t> der =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeCmsEnvelopedData(env, out, size); }, &result);
  EXPECT_EQ(result, 0);
  return der;
}

// The outer structure is built from scratch around the encoded envelope, so the result can be
// compared with a whole file and not just with its content.
std::vector<uint8_t> content_info_of(const CmsEnvelopedData* env) {
  const std::vector<uint8_t> content = encode_enveloped_data(env);
  CmsContentInfo* ci = nullptr;
  EXPECT_EQ(CreateCmsContentInfo(&ci), 0);
  ContentInfoHandle handle(ci);
  EXPECT_EQ(SetCmsContentInfoTypeOid(ci, kEnvelopedDataOid), 0);
  EXPECT_EQ(SetCmsContentInfoContent(ci, content.data(), size_of(content)), 0);
  return queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeCmsContentInfo(ci, out, size); });
}

KeyTransportHandle key_transport_of(std::vector<uint8_t> der) {
  GostR3410KeyTransport* kt = nullptr;
  EXPECT_EQ(DecodeGostR3410KeyTransport(der.data(), size_of(der), &kt), 0);
  return KeyTransportHandle(kt);
}

std::vector<uint8_t> encode_key_transport(const GostR3410KeyTransport* kt) {
  int result = 0;
  std::vector<uint8_t> der = queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return EncodeGostR3410KeyTransport(kt, out, size); }, &result);
  EXPECT_EQ(result, 0);
  return der;
}

// Required fields are copied first, then the optional transport parameters, and within those the
// optional ephemeral key. What is absent in the source has to stay unset here, since the setters
// create the records they need.
KeyTransportHandle rebuild_key_transport(const GostR3410KeyTransport* source) {
  GostR3410KeyTransport* created = nullptr;
  EXPECT_EQ(CreateGostR3410KeyTransport(&created), 0);
  KeyTransportHandle kt(created);
  std::vector<uint8_t> bytes =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportEncryptedKey(source, out, size); });
  EXPECT_EQ(SetGostR3410KeyTransportEncryptedKey(kt.get(), bytes.data(), size_of(bytes)), 0);
  bytes = queried_bytes([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportMaskKey(source, out, size); });
  // A source without a mask key gives an empty vector, and setting length 0 leaves the field out
  // of the encoding.
  EXPECT_EQ(SetGostR3410KeyTransportMaskKey(kt.get(), or_null(bytes), size_of(bytes)), 0);
  bytes = queried_bytes([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportMacKey(source, out, size); });
  EXPECT_EQ(SetGostR3410KeyTransportMacKey(kt.get(), bytes.data(), size_of(bytes)), 0);

  int result = 0;
  const std::vector<uint8_t> param_set = queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportEncryptionParamSetOid(source, out, size); },
      &result);
  // The parameter set identifier stands for the whole transport parameters record. Returning now
  // matters because the UKM setter below would create that record, and the copy would encode an
  // element the source does not have.
  if (result == ASN1_ERR_ABSENT) return kt;  // no transport parameters
  EXPECT_EQ(result, 0);
  // The getter returns the identifier with its length byte in front, so the bytes fit the setter
  // as they are.
  EXPECT_EQ(SetGostR3410KeyTransportEncryptionParamSetOid(kt.get(), param_set.data()), 0);
  uint8_t probe[64];
  uint32_t probe_size = sizeof probe, params_size = 0;
  // Asks only whether there is an ephemeral key: the null parameters pointer makes that part a
  // size query. Either ephemeral setter would create the record, so both are skipped unless this
  // returns 0.
  if (GetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(source, probe, &probe_size, nullptr,
                                                                          &params_size) == 0) {
    std::vector<uint8_t> oid;
    const std::vector<uint8_t> params = algorithm(
        [&](uint8_t* o, uint32_t* os, uint8_t* p, uint32_t* ps) {
          return GetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(source, o, os, p, ps);
        },
        &oid);
    EXPECT_EQ(SetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(kt.get(), oid.data(),
                                                                                  or_null(params), size_of(params)),
              0);
    bytes = queried_bytes(
        [&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportEphemeralPublicKey(source, out, size); });
    EXPECT_EQ(SetGostR3410KeyTransportEphemeralPublicKey(kt.get(), bytes.data(), size_of(bytes)), 0);
  }
  bytes = queried_bytes([&](uint8_t* out, uint32_t* size) { return GetGostR3410KeyTransportUkm(source, out, size); });
  EXPECT_EQ(SetGostR3410KeyTransportUkm(kt.get(), bytes.data(), size_of(bytes)), 0);
  return kt;
}

KeyTransHandle rebuild_key_trans(KeyTrans* source) {
  KeyTrans* created = nullptr;
  EXPECT_EQ(CreateKeyTrans(&created), 0);
  KeyTransHandle kt(created);
  int version = -1;
  EXPECT_EQ(GetKeyTransVersion(source, &version), 0);
  EXPECT_EQ(SetKeyTransVersion(kt.get(), version), 0);

  X509Name* issuer = nullptr;
  uint8_t serial[64];
  uint32_t serial_size = sizeof serial, key_size = 0;
  // With a null key buffer this one call tells the two forms apart. An issuer comes back with the
  // serial already in the buffer; otherwise issuer stays null and key_size holds the length to
  // allocate for the second call.
  EXPECT_EQ(GetKeyTransRecipientIdentifier(source, &issuer, serial, &serial_size, nullptr, &key_size), 0);
  if (issuer != nullptr) {
    EXPECT_EQ(SetKeyTransRecipientIdentifierIssuerAndSerialNumber(kt.get(), issuer, serial, serial_size), 0);
  } else {
    std::vector<uint8_t> key(key_size);
    EXPECT_EQ(GetKeyTransRecipientIdentifier(source, &issuer, serial, &serial_size, key.data(), &key_size), 0);
    EXPECT_EQ(SetKeyTransRecipientIdentifierSubjectKeyIdentifier(kt.get(), key.data(), key_size), 0);
  }

  std::vector<uint8_t> oid;
  const std::vector<uint8_t> params = algorithm(
      [&](uint8_t* o, uint32_t* os, uint8_t* p, uint32_t* ps) {
        return GetKeyTransKeyEncryptionAlgorithmOidAndParameters(source, o, os, p, ps);
      },
      &oid);
  EXPECT_EQ(SetKeyTransKeyEncryptionAlgorithmOidAndParameters(kt.get(), oid.data(), or_null(params), size_of(params)),
            0);

  const std::vector<uint8_t> encrypted_key =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetKeyTransEncryptedKey(source, out, size); });
  KeyTransportHandle transport = key_transport_of(encrypted_key);
  // key_transport_of has already recorded the failure, so the partly filled structure is returned
  // without an encrypted key.
  if (!transport) return kt;
  KeyTransportHandle rebuilt = rebuild_key_transport(transport.get());
  const std::vector<uint8_t> der = encode_key_transport(rebuilt.get());
  // Compared here as well as at file level, so a difference in the key transport shows up at the
  // recipient that has it.
  EXPECT_TRUE(der == encrypted_key) << hex(der);
  EXPECT_EQ(SetKeyTransEncryptedKey(kt.get(), der.data(), size_of(der)), 0);
  return kt;
}

EnvelopedDataHandle rebuild_enveloped_data(CmsEnvelopedData* source) {
  CmsEnvelopedData* created = nullptr;
  EXPECT_EQ(CreateCmsEnvelopedData(&created), 0);
  EnvelopedDataHandle env(created);
  int version = -1;
  EXPECT_EQ(GetCmsEnvelopedDataVersion(source, &version), 0);
  EXPECT_EQ(SetCmsEnvelopedDataVersion(env.get(), version), 0);
  copy_originator(source, env.get());

  uint32_t count = 0;
  EXPECT_EQ(GetCmsEnvelopedDataRecipientInfosCount(source, &count), 0);
  for (uint32_t i = 0; i < count; ++i) copy_recipient(source, i, env.get());

  const std::vector<uint8_t> type = queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetCmsEnvelopedDataEncryptedContentTypeOid(source, out, size); });
  EXPECT_EQ(SetCmsEnvelopedDataEncryptedContentTypeOid(env.get(), type.data()), 0);
  std::vector<uint8_t> oid;
  const std::vector<uint8_t> params = algorithm(
      [&](uint8_t* o, uint32_t* os, uint8_t* p, uint32_t* ps) {
        return GetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(source, o, os, p, ps);
      },
      &oid);
  EXPECT_EQ(SetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(env.get(), oid.data(), or_null(params),
                                                                         size_of(params)),
            0);
  const std::vector<uint8_t> content = queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetCmsEnvelopedDataEncryptedContent(source, out, size); });
  // An empty content is passed as null with length 0, which keeps the optional field out of the
  // copy.
  EXPECT_EQ(SetCmsEnvelopedDataEncryptedContent(env.get(), or_null(content), size_of(content)), 0);

  RsaAttributes* from = nullptr;
  RsaAttributes* to = nullptr;
  EXPECT_EQ(GetCmsEnvelopedDataUnprotectedAttributes(source, &from), 0);
  // The getter hands out the address of the envelope's own attribute slot, so copy_attributes
  // writes straight into the new envelope and no setter follows. A null slot in the source means
  // no attributes, and the copy's slot is then left alone.
  EXPECT_EQ(GetCmsEnvelopedDataUnprotectedAttributes(env.get(), &to), 0);
  if (from != nullptr && *from != nullptr) copy_attributes(from, to);
  return env;
}

void check_enveloped_files(const std::string& folder) {
  for (const EnvelopedFile& file : enveloped_files()) {
    SCOPED_TRACE(folder + "/" + file.file);
    const std::vector<uint8_t> input = read_file(folder + "/" + file.file);
    const std::vector<uint8_t> expected = read_file(folder + "/" + file.der);
    ASSERT_FALSE(input.empty());
    ASSERT_FALSE(expected.empty());
    EnvelopedDataHandle env = enveloped_data_of(input);
    ASSERT_TRUE(env);
    EXPECT_TRUE(content_info_of(env.get()) == expected);
    EnvelopedDataHandle rebuilt = rebuild_enveloped_data(env.get());
    EXPECT_TRUE(content_info_of(rebuilt.get()) == expected);
    // A BER input differs from its DER re-encoding, so the comparison with the input below holds
    // only for files listed as their own DER.
    if (file.file != file.der) continue;

    // The decoder gets its own writable copy, which keeps `input` intact for the comparison.
    std::vector<uint8_t> copy = input;
    CmsContentInfo* ci = nullptr;
    ASSERT_EQ(DecodeCmsContentInfo(copy.data(), size_of(copy), &ci), 0);
    ContentInfoHandle handle(ci);
    EXPECT_TRUE(queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeCmsContentInfo(ci, out, size); }) ==
                input);
  }
}

}  // namespace asn1_test
