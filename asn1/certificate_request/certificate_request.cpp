/*
 * Builds a signed PKCS#10 request by running a fixed chain of steps on one request object, through
 * the caller's table of ASN.1 functions. build_request creates the object and hands it to helpers
 * that fill in subject, public key and key-identifier extension, before the signing helper reads
 * back the encoded body and has the caller's key sign it. Steps return 0 or an error code, and the
 * first non-zero code ends the chain. Variable-length encodings go through query_bytes, which
 * sizes the vector before filling it.
 */
#include "asn1/certificate_request/certificate_request.h"

namespace certificate_request {

const std::uint8_t kGost2001SignatureOid[7] = {6, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x13};
const std::uint8_t kExtensionRequestOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x0E};

namespace {

const std::uint8_t kGost94With2001Oid[7] = {6, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x03};
const std::uint8_t kCommonNameOid[4] = {3, 0x55, 0x04, 0x03};
const std::uint8_t kRoleOccupantOid[4] = {3, 0x55, 0x04, 0x21};
const std::uint8_t kOrganizationOid[4] = {3, 0x55, 0x04, 0x0A};
const std::uint8_t kKeyIdentifierExtensionOid[8] = {7, 0x2A, 0x85, 0x03, 0x03, 0x7B, 0x03, 0x01};

constexpr int kUtf8String = 12;
constexpr std::uint32_t kRecordLength = 256;
// Zero-based offset of the letter, the second-last byte of a 256-byte record; it may be read only
// once the length is known to be kRecordLength.
constexpr int kRecordLetter = 254;

// SEQUENCE { public-key parameter set, GOST R 34.11-94 CryptoPro parameters }
// for the letter of a key record; a record without a letter is on set B.
std::vector<std::uint8_t> public_key_parameters(std::uint8_t letter) {
  // Only the last two content bytes of the first identifier depend on the letter, so the lengths
  // below stay fixed: two identifiers of 2 + 7 bytes make 18, the 0x12 after the 0x30. 'B', 0 and
  // unknown letters take the default.
  std::uint8_t set[2];
  switch (letter) {
    case 'A': set[0] = 0x23, set[1] = 0x01; break;
    case 'C': set[0] = 0x23, set[1] = 0x03; break;
    case 'X': set[0] = 0x24, set[1] = 0x00; break;
    case 'Y': set[0] = 0x24, set[1] = 0x01; break;
    default: set[0] = 0x23, set[1] = 0x02; break;
  }
  return {0x30, 0x12, 0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, set[0], set[1],
          0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1E, 0x01};
}

const std::uint8_t* bytes_of(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }
std::uint32_t size_of(const std::string& text) { return static_cast<std::uint32_t>(text.size()); }
std::uint32_t size_of(const std::vector<std::uint8_t>& bytes) { return static_cast<std::uint32_t>(bytes.size()); }

int add_subject(const Asn1Calls& asn1, Pkcs10CertReq* request, const Subject& subject) {
  X509Name* name = nullptr;
  int result = asn1.subject(request, &name);
  if (result != 0) return result;
  // Cleared first so that the name ends up with just the three entries added below, in table
  // order.
  if ((result = asn1.clear_name(name)) != 0) return result;
  const struct {
    const std::string& text;
    const std::uint8_t* type;
  } entries[] = {{subject.common_name, kCommonNameOid},
                 {subject.role_occupant, kRoleOccupantOid},
                 {subject.organisation, kOrganizationOid}};
  for (const auto& entry : entries) {
    result = asn1.add_name_entry(name, bytes_of(entry.text), size_of(entry.text), kUtf8String, entry.type, 1);
    if (result != 0) return result;
  }
  return 0;
}

int set_public_key(const Asn1Calls& asn1, Pkcs10CertReq* request, const std::uint8_t* record, std::uint32_t length) {
  std::uint8_t key[64];
  std::uint32_t key_size = sizeof key;
  int result = asn1.record_to_x509(record, length, key, &key_size);
  if (result != 0) return result;
  std::vector<std::uint8_t> wrapped;
  result = query_bytes(
      [&](std::uint8_t* out, std::uint32_t* size) { return asn1.encode_public_key(key, key_size, out, size); },
      wrapped);
  if (result != 0) return result;
  if ((result = asn1.set_public_key(request, wrapped.data(), size_of(wrapped))) != 0) return result;
  // The letter is read only from a full 256-byte record; any other length passes 0 and so gets the
  // default set, without reading past the end of a shorter record.
  const std::vector<std::uint8_t> parameters =
      public_key_parameters(length == kRecordLength ? record[kRecordLetter] : 0);
  return asn1.set_key_algorithm(request, kGost2001SignatureOid, parameters.data(), size_of(parameters));
}

// The identifier in the suite's extension, the one value of an
// extensionRequest.
int set_key_identifier(const Asn1Calls& asn1, Pkcs10CertReq* request, const KeyCalls& key) {
  std::string identifier;
  int result = key.identifier(identifier);
  if (result != 0) return result;
  std::vector<std::uint8_t> value;
  result = query_bytes(
      [&](std::uint8_t* out, std::uint32_t* size) {
        return asn1.encode_key_identifier(bytes_of(identifier), size_of(identifier), out, size);
      },
      value);
  if (result != 0) return result;
  X509Extensions* extensions = nullptr;
  if ((result = asn1.create_extensions(&extensions)) != 0) return result;
  std::vector<std::uint8_t> list;
  result = asn1.add_extension(extensions, kKeyIdentifierExtensionOid, 0, value.data(), size_of(value));
  if (result == 0)
    result = query_bytes(
        [&](std::uint8_t* out, std::uint32_t* size) { return asn1.encode_extensions(extensions, out, size); }, list);
  // The list is already encoded into a vector of its own, so the object can go here, before result
  // is tested; a failed add or encode thus releases it too.
  asn1.free_extensions(extensions);
  if (result != 0) return result;
  RsaAttributes* attributes = nullptr;
  if ((result = asn1.attributes(request, &attributes)) != 0) return result;
  if ((result = asn1.clear_attributes(attributes)) != 0) return result;
  std::uint32_t index = 0;
  if ((result = asn1.add_attribute(attributes, kExtensionRequestOid, &index)) != 0) return result;
  return asn1.add_attribute_value(attributes, index, list.data(), size_of(list));
}

int sign_request(const Asn1Calls& asn1, Pkcs10CertReq* request, const KeyCalls& key) {
  // Taken after version, subject, key and attributes are set: the signature covers this encoding,
  // so a later change to any of them would invalidate it.
  std::vector<std::uint8_t> to_be_signed;
  int result = query_bytes(
      [&](std::uint8_t* out, std::uint32_t* size) { return asn1.to_be_signed(request, out, size); }, to_be_signed);
  if (result != 0) return result;
  std::uint8_t core_form[64];
  if ((result = key.sign(to_be_signed.data(), size_of(to_be_signed), core_form)) != 0) return result;
  std::uint8_t signature[64];
  std::uint32_t signature_size = sizeof signature;
  if ((result = asn1.signature_to_x509(core_form, sizeof core_form, signature, &signature_size)) != 0) return result;
  // The algorithm identifier and the signature lie outside the signed part in PKCS#10, so setting
  // them after signing leaves the signed bytes unchanged.
  if ((result = asn1.set_signature_algorithm(request, kGost94With2001Oid, nullptr, 0)) != 0) return result;
  return asn1.set_signature(request, signature, signature_size);
}

}  // namespace

int build_request(const Asn1Calls& asn1, const std::uint8_t* record, std::uint32_t record_length,
                  const Subject& subject, const KeyCalls& key, std::vector<std::uint8_t>& der) {
  Pkcs10CertReq* request = nullptr;
  int result = asn1.create_request(&request);
  if (result != 0) return result;
  // PKCS#10 writes its version 1 as the integer 0.
  result = asn1.set_version(request, 0);
  if (result == 0) result = add_subject(asn1, request, subject);
  if (result == 0) result = set_public_key(asn1, request, record, record_length);
  if (result == 0) result = set_key_identifier(asn1, request, key);
  if (result == 0) result = sign_request(asn1, request, key);
  if (result == 0)
    result = query_bytes(
        [&](std::uint8_t* out, std::uint32_t* size) { return asn1.encode_request(request, out, size); }, der);
  // Reached after a failed step as well, since the chain skips work instead of returning. der is
  // written only by the encoding step, so an earlier failure leaves the caller's old contents in
  // it.
  asn1.free_request(request);
  return result;
}

}  // namespace certificate_request
