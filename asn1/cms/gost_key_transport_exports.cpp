// Exports of GostR3410-KeyTransport (RFC 4490): the encrypted session key
// with its mask and MAC, and the transport parameters with the parameter
// set, the sender's ephemeral key and the UKM. Setters make the records
// their field lives in, with empty mandatory members.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/enveloped_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/algorithm_identifier.h"

namespace {

using asn1::kGostKeyTransportDescriptor;
using asn1::record_slots;

// A member record, or null when absent.
void** member_of(const GostR3410KeyTransport* kt, uint32_t member) {
  // The member is kSessionEncryptedKey or kTransportParameters, and the result is itself an array
  // of slots, indexed by the constants of that inner record.
  return static_cast<void**>(record_slots(kt)[member]);
}

// A record whose scalar members at `a` and `b` are made empty of their kinds.
void** record_made(void** slot, const Asn1TypeDescriptor* d, uint32_t a, uint32_t b) {
  // An existing record is returned as it is, even when one of its scalars is missing; only a new
  // one gets the empty members.
  if (*slot != nullptr) return static_cast<void**>(*slot);
  auto** record = static_cast<void**>(asn1::allocate_node(static_cast<std::size_t>(d->recordSize)));
  if (record == nullptr) return nullptr;
  // The kind comes from the descriptor, so the same code makes an empty OCTET STRING for a key and
  // an empty OBJECT IDENTIFIER for the parameter set.
  record[a] = asn1::new_scalar(d->members[a]->kind, nullptr, 0);
  record[b] = asn1::new_scalar(d->members[b]->kind, nullptr, 0);
  if (record[a] == nullptr || record[b] == nullptr) {
    // Both scalars are tried before the check, so free_value may meet one made and one null. The
    // slot is not yet written and stays null.
    asn1::free_value(d, record);
    return nullptr;
  }
  *slot = record;
  return record;
}

void** session_made(GostR3410KeyTransport* kt) {
  // The mask is optional and stays null; the encrypted key and the MAC are mandatory and start
  // empty until their setters replace them.
  return record_made(&record_slots(kt)[asn1::kSessionEncryptedKey], &asn1::kGostEncryptedKeyDescriptor,
                     asn1::kSessionKey, asn1::kMacKey);
}

void** parameters_made(GostR3410KeyTransport* kt) {
  // The ephemeral key is not made here, so setting just a UKM gives parameters without one.
  return record_made(&record_slots(kt)[asn1::kTransportParameters], &asn1::kGostTransportParametersDescriptor,
                     asn1::kEncryptionParamSet, asn1::kUkm);
}

// The ephemeral key's SubjectPublicKeyInfo record, or null when absent.
void** ephemeral_of(const GostR3410KeyTransport* kt) {
  void** parameters = member_of(kt, asn1::kTransportParameters);
  return parameters == nullptr ? nullptr : static_cast<void**>(parameters[asn1::kEphemeralPublicKey]);
}

void** ephemeral_made(GostR3410KeyTransport* kt) {
  void** parameters = parameters_made(kt);
  if (parameters == nullptr) return nullptr;
  // Unlike record_made, this leaves both members null, so the algorithm and the key each have to
  // be set by their own call.
  return asn1::record_in_slot(&parameters[asn1::kEphemeralPublicKey], &asn1::kEphemeralPublicKeyDescriptor);
}

void remove_ephemeral(GostR3410KeyTransport* kt) {
  void** parameters = member_of(kt, asn1::kTransportParameters);
  if (parameters == nullptr) return;
  // The record goes as a whole, algorithm and key together, whichever of the two setters asked for
  // it.
  asn1::free_value(&asn1::kEphemeralPublicKeyDescriptor, parameters[asn1::kEphemeralPublicKey]);
  // Cleared at once, or a later free or read would reach released memory.
  parameters[asn1::kEphemeralPublicKey] = nullptr;
}

// Reads one field two levels down: with kTransportParameters and kUkm it takes slot 1 of the top
// record, then slot 2 of that one. A missing record and a missing field both answer
// ASN1_ERR_ABSENT.
int get_bytes(const GostR3410KeyTransport* kt, uint32_t record, uint32_t member, uint8_t* out, uint32_t* size) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  void** fields = member_of(kt, record);
  if (fields == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_bytes_field(&fields[member], out, size);
}

// The arguments are checked first, so a refused call creates no record. Null bytes with length 0
// pass and store an empty OCTET STRING.
int set_session_bytes(GostR3410KeyTransport* kt, uint32_t member, const uint8_t* bytes, uint32_t length) {
  if (kt == nullptr || (bytes == nullptr && length != 0)) return ASN1_ERR_PARAM;
  void** session = session_made(kt);
  if (session == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_bytes_field(&session[member], ASN1_KIND_OCTET_STRING, bytes, length);
}

}  // namespace

extern "C" {

int CreateGostR3410KeyTransport(GostR3410KeyTransport** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kGostKeyTransportDescriptor, reinterpret_cast<void**>(out), true);
}

int FreeGostR3410KeyTransport(GostR3410KeyTransport* kt) {
  asn1::free_value(&kGostKeyTransportDescriptor, kt);
  return ASN1_OK;
}

int DecodeGostR3410KeyTransport(uint8_t* data, uint32_t length, GostR3410KeyTransport** out) {
  return asn1::decode_pem_or_der(data, length, &kGostKeyTransportDescriptor, reinterpret_cast<void**>(out));
}

int EncodeGostR3410KeyTransport(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size) {
  return asn1::encode_checked(kt, &kGostKeyTransportDescriptor, out, size);
}

int GetGostR3410KeyTransportEncryptedKey(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size) {
  return get_bytes(kt, asn1::kSessionEncryptedKey, asn1::kSessionKey, out, size);
}

int SetGostR3410KeyTransportEncryptedKey(GostR3410KeyTransport* kt, const uint8_t* bytes, uint32_t length) {
  return set_session_bytes(kt, asn1::kSessionKey, bytes, length);
}

int GetGostR3410KeyTransportMaskKey(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size) {
  if (kt == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  void** session = member_of(kt, asn1::kSessionEncryptedKey);
  if (session == nullptr) return ASN1_ERR_ABSENT;
  // Only the mask's own absence counts as size 0; a missing encrypted key record is still
  // ASN1_ERR_ABSENT, because the mask is optional but its record is not.
  if (session[asn1::kMaskKey] == nullptr) {
    *size = 0;
    return ASN1_OK;
  }
  return asn1::get_bytes_field(&session[asn1::kMaskKey], out, size);
}

int SetGostR3410KeyTransportMaskKey(GostR3410KeyTransport* kt, const uint8_t* bytes, uint32_t length) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  // Empty input means no mask, unlike in the key and MAC setters, which store an empty OCTET
  // STRING. With no record yet there is nothing to remove, and none is made.
  if (bytes == nullptr || length == 0) {
    void** session = member_of(kt, asn1::kSessionEncryptedKey);
    if (session != nullptr) {
      asn1::free_scalar(static_cast<Asn1ScalarValue*>(session[asn1::kMaskKey]));
      session[asn1::kMaskKey] = nullptr;
    }
    return ASN1_OK;
  }
  return set_session_bytes(kt, asn1::kMaskKey, bytes, length);
}

int GetGostR3410KeyTransportMacKey(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size) {
  return get_bytes(kt, asn1::kSessionEncryptedKey, asn1::kMacKey, out, size);
}

int SetGostR3410KeyTransportMacKey(GostR3410KeyTransport* kt, const uint8_t* bytes, uint32_t length) {
  return set_session_bytes(kt, asn1::kMacKey, bytes, length);
}

int GetGostR3410KeyTransportEncryptionParamSetOid(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  void** parameters = member_of(kt, asn1::kTransportParameters);
  if (parameters == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_oid_field(&parameters[asn1::kEncryptionParamSet], out, size);
}

int SetGostR3410KeyTransportEncryptionParamSetOid(GostR3410KeyTransport* kt, const uint8_t* oid) {
  // The null check on oid comes before parameters_made, which would otherwise have created the
  // record by the time set_oid_field refused it.
  if (kt == nullptr || oid == nullptr) return ASN1_ERR_PARAM;
  void** parameters = parameters_made(kt);
  if (parameters == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_oid_field(&parameters[asn1::kEncryptionParamSet], oid);
}

int GetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(const GostR3410KeyTransport* kt,
                                                                        uint8_t* oid, uint32_t* oidSize,
                                                                        uint8_t* params, uint32_t* paramsSize) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  void** key = ephemeral_of(kt);
  if (key == nullptr) return ASN1_ERR_ABSENT;
  // Slot 0 of the key record is its AlgorithmIdentifier and slot 1 the BIT STRING, the order of
  // kSpkiMembers.
  return asn1::get_algorithm_identifier(key[0], oid, oidSize, params, paramsSize);
}

int SetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(GostR3410KeyTransport* kt,
                                                                        const uint8_t* oid, const uint8_t* params,
                                                                        uint32_t length) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  // A null identifier removes the whole ephemeral key, including the public key bytes set by the
  // other setter.
  if (oid == nullptr) {
    remove_ephemeral(kt);
    return ASN1_OK;
  }
  void** key = ephemeral_made(kt);
  if (key == nullptr) return ASN1_ERR_NO_MEMORY;
  void** algorithm = asn1::record_in_slot(&key[0], &asn1::kAlgorithmIdentifierDescriptor);
  if (algorithm == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_algorithm_identifier(algorithm, oid, params, length);
}

int GetGostR3410KeyTransportEphemeralPublicKey(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size) {
  if (kt == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  void** key = ephemeral_of(kt);
  if (key == nullptr || key[1] == nullptr) return ASN1_ERR_ABSENT;
  const auto* bits = static_cast<const Asn1BitStringValue*>(key[1]);
  return asn1::size_query(bits->bytes, bits->length, out, size);
}

int SetGostR3410KeyTransportEphemeralPublicKey(GostR3410KeyTransport* kt, const uint8_t* bytes, uint32_t length) {
  if (kt == nullptr) return ASN1_ERR_PARAM;
  // Only a null pointer removes the key; a length of 0 with a non-null pointer goes on to the BIT
  // STRING below.
  if (bytes == nullptr) {
    remove_ephemeral(kt);
    return ASN1_OK;
  }
  // Made before the records, so that running out of memory here changes nothing in kt.
  Asn1BitStringValue* bits = asn1::new_bit_string(0, bytes, length);
  if (bits == nullptr) return ASN1_ERR_NO_MEMORY;
  void** key = ephemeral_made(kt);
  if (key == nullptr) {
    // Not yet in any slot, so nothing else would release it.
    asn1::free_bit_string(bits);
    return ASN1_ERR_NO_MEMORY;
  }
  asn1::free_bit_string(static_cast<Asn1BitStringValue*>(key[1]));
  key[1] = bits;
  return ASN1_OK;
}

int GetGostR3410KeyTransportUkm(const GostR3410KeyTransport* kt, uint8_t* out, uint32_t* size) {
  return get_bytes(kt, asn1::kTransportParameters, asn1::kUkm, out, size);
}

int SetGostR3410KeyTransportUkm(GostR3410KeyTransport* kt, const uint8_t* bytes, uint32_t length) {
  // The UKM is mandatory in its record, so it can be set empty but not removed.
  if (kt == nullptr || (bytes == nullptr && length != 0)) return ASN1_ERR_PARAM;
  void** parameters = parameters_made(kt);
  if (parameters == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_bytes_field(&parameters[asn1::kUkm], ASN1_KIND_OCTET_STRING, bytes, length);
}

}  // extern "C"
