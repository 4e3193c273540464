// Exports of a certificate's extension list: its slot, a copy of another
// list, and one extension's value by type.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/extensions/extension_list.h"

namespace {

// Returns the address of the list pointer, which lets callers fill or replace a list that is not
// there yet. Null means the certificate has no body; a slot that holds null means it has no
// extensions.
Asn1List** extensions_slot(const Certificate* certificate) {
  void** tbs = asn1::tbs_certificate_of(certificate);
  return tbs == nullptr ? nullptr : reinterpret_cast<Asn1List**>(&tbs[asn1::kTbsExtensions]);
}

}  // namespace

extern "C" {

// The handle is the slot inside the certificate, not a copy: edits through it change the
// certificate, and it must not be used after the certificate is freed.
int GetCertificateExtensions(Certificate* certificate, X509Extensions** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  Asn1List** slot = extensions_slot(certificate);
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  *out = slot;
  return ASN1_OK;
}

// A null handle is an error, but a handle whose list is null is valid and clears the certificate's
// extensions.
int SetCertificateExtensions(Certificate* certificate, const X509Extensions* extensions) {
  if (extensions == nullptr) return ASN1_ERR_PARAM;
  Asn1List** slot = extensions_slot(certificate);
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  // Copying comes before freeing, so a failed copy keeps the old list, and passing the
  // certificate's own handle works too.
  void* copy = nullptr;
  if (*extensions != nullptr) {
    const int result = asn1::copy_value(&asn1::kExtensionsDescriptor, *extensions, &copy);
    if (result != ASN1_OK) return result;
  }
  asn1::free_value(&asn1::kExtensionsDescriptor, *slot);
  *slot = static_cast<Asn1List*>(copy);
  return ASN1_OK;
}

// The type carries its own length, in the prefixed form the extension list uses, as there is no
// length argument. The bytes returned are the content of the extension's value, still encoded.
int GetCertificateExtensionValue(const Certificate* certificate, const uint8_t* type, uint8_t* out, uint32_t* size) {
  if (type == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  Asn1List** slot = extensions_slot(certificate);
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  const Asn1ScalarValue* value = asn1::find_extension_value(slot, type);
  if (value == nullptr) return ASN1_ERR_NOT_FOUND;
  return asn1::size_query(value->bytes, value->length, out, size);
}

}  // extern "C"
