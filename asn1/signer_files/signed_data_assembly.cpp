/*
 * Builds a SignedData around a finished signature and wraps it in a ContentInfo. Control runs from
 * assemble_signed_data through assemble, where start creates or decodes the SignedData, then
 * content, certificates and one new signer are added, the signer by fill_signer. Steps run in a
 * fixed order and the first nonzero code ends the work. A HeldSignedData owns the structure
 * throughout, so it is freed on success and failure alike.
 */
#include "asn1/signer_files/signed_data_assembly.h"

#include <cstring>

#include "base/large_buffer.h"

namespace signer_files {
namespace {

constexpr int kOk = 0;
constexpr int kNoMemory = 1;
constexpr int kDifferent = 320;

// 1.2.840.113549.1.7.1, id-data, as a length-prefixed OID.
const std::uint8_t kDataOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};

// Owner of the SignedData for one assembly, freeing it on each way out. Copying is deleted because
// two holders would free the same pointer. The call table is kept by reference and must outlive
// the holder.
class HeldSignedData {
 public:
  explicit HeldSignedData(const Asn1Calls& asn1) : asn1_(asn1) {}
  ~HeldSignedData() {
    if (sd != nullptr) asn1_.free_signed_data(sd);
  }
  HeldSignedData(const HeldSignedData&) = delete;
  HeldSignedData& operator=(const HeldSignedData&) = delete;

  CmsSignedData* sd = nullptr;

 private:
  const Asn1Calls& asn1_;
};

// An existing signature's content, when it has one, must be the given
// content, when one is given.
int existing_content_matches(const Asn1Calls& asn1, CmsSignedData* sd, const SignedDataParts& p) {
  if (p.content == nullptr) return kOk;
  std::uint32_t size = 0;
  int result = asn1.signed_data_content(sd, nullptr, &size);
  // A size of 0 means the existing signature is detached: there is nothing to compare, and result
  // is kOk at that point, so the given content is accepted.
  if (result != kOk || size == 0) return result;
  // Comparing lengths first spares the copy, and it keeps memcmp within both buffers: 10 stored
  // bytes against 12 given ones end here.
  if (size != p.content_length) return kDifferent;
  LargeBuffer content;
  if (!content.allocate(size)) return kNoMemory;
  result = asn1.signed_data_content(sd, content.data(), &size);
  if (result != kOk) return result;
  return std::memcmp(content.data(), p.content, size) == 0 ? kOk : kDifferent;
}

int version_and_digest_algorithm(const AssemblyCalls& build, CmsSignedData* sd, const SignedDataParts& p) {
  const int result = build.set_version(sd, 1);
  if (result != kOk) return result;
  return build.add_digest_algorithm(sd, p.digest_oid, p.digest_parameters, p.digest_parameters_length);
}

// A new SignedData, or the existing one read from a copy (the decoders take
// PEM in place: the caller's bytes stay as they are).
int start(const Asn1Calls& asn1, const AssemblyCalls& build, const SignedDataParts& p, HeldSignedData& held) {
  if (p.existing == nullptr || p.existing_length == 0) {
    const int result = build.create_signed_data(&held.sd);
    return result != kOk ? result : version_and_digest_algorithm(build, held.sd, p);
  }
  LargeBuffer copy;
  if (!copy.allocate(p.existing_length)) return kNoMemory;
  std::memcpy(copy.data(), p.existing, p.existing_length);
  Signature existing(asn1);
  int result = existing.read(copy);
  // Ownership moves before the result is looked at, so held frees whatever was decoded even when a
  // later check fails, and the Signature's destructor finds nothing left to free.
  held.sd = existing.release_signed_data();
  if (result != kOk) return result;
  result = existing_content_matches(asn1, held.sd, p);
  if (result == kOk && p.existing_gets_digest_algorithm) result = version_and_digest_algorithm(build, held.sd, p);
  return result;
}

int fill_signer(const AssemblyCalls& build, CmsSignerInfo* si, SignedDataParts& p) {
  Certificate* certificate = nullptr;
  // Comes first because the issuer and serial number below are read from this certificate. It is
  // not freed here, as the parts hold it.
  int result = p.signer_certificate(&certificate);
  if (result == kOk) result = p.signed_attributes(si);
  if (result == kOk) result = build.set_signer_version(si, 1);
  X509Name* issuer = nullptr;
  if (result == kOk) result = build.certificate_issuer(certificate, &issuer);
  std::vector<std::uint8_t> serial;
  std::uint32_t serial_size = 0;
  // The first call asks for the length only, the second fills the vector; serial_size then holds
  // the length passed on as part of the identifier.
  if (result == kOk) result = build.certificate_serial(certificate, nullptr, &serial_size);
  if (result == kOk) {
    serial.resize(serial_size);
    result = build.certificate_serial(certificate, serial.data(), &serial_size);
  }
  if (result == kOk) result = build.set_signer_identifier(si, issuer, serial.data(), serial_size);
  if (result == kOk)
    result = build.set_signer_digest_algorithm(si, p.digest_oid, p.digest_parameters, p.digest_parameters_length);
  if (result == kOk)
    result = build.set_signer_signature_algorithm(si, p.signature_oid, p.signature_parameters,
                                                  p.signature_parameters_length);
  if (result == kOk) result = build.set_signature(si, p.signature, p.signature_length);
  // Runs last, after the signature is set, so this step finds the signature already in the signer
  // info.
  if (result == kOk) result = p.unsigned_attributes(si);
  return result;
}

// The SignedData assembled, held for the wrapping.
int assemble(const Asn1Calls& asn1, const AssemblyCalls& build, SignedDataParts& p, HeldSignedData& held) {
  int result = start(asn1, build, p, held);
  if (result == kOk) result = build.set_content_type(held.sd, kDataOid);
  // Given content is stored. Without it, or with length 0, keep_existing_content decides: false
  // clears the content and leaves a detached signature, true leaves the SignedData as start
  // delivered it.
  if (result == kOk && p.content != nullptr && p.content_length != 0)
    result = build.set_content(held.sd, p.content, p.content_length);
  else if (result == kOk && !p.keep_existing_content)
    result = build.set_content(held.sd, nullptr, 0);
  if (result == kOk) result = p.add_certificates(held.sd);
  // The signer info is created inside the SignedData and filled through this pointer; it is not
  // freed separately here.
  CmsSignerInfo* si = nullptr;
  if (result == kOk) result = build.add_signer_info(held.sd, &si);
  if (result == kOk) result = fill_signer(build, si, p);
  return result;
}

}  // namespace

int assemble_signed_data(const Asn1Calls& asn1, const AssemblyCalls& build, SignedDataParts& parts,
                         std::uint8_t* out, std::uint32_t* size) {
  HeldSignedData held(asn1);
  const int result = assemble(asn1, build, parts, held);
  // Even a call that only asks for the size does the full assembly. A caller that asks first and
  // fetches second runs each step of parts twice, so those steps must bear repeating.
  return result != kOk ? result : wrap_signed_data(asn1, held.sd, out, size);
}

int assemble_signed_data(const Asn1Calls& asn1, const AssemblyCalls& build, SignedDataParts& parts,
                         std::vector<std::uint8_t>& out) {
  HeldSignedData held(asn1);
  const int result = assemble(asn1, build, parts, held);
  return result != kOk ? result : wrap_signed_data(asn1, held.sd, out);
}

}  // namespace signer_files
