/*
 * Reads CMS signatures from memory or files to report content and counts, find a signer's signing
 * time, or remove a signer. Signature does the decoding in two stages, ContentInfo first and the
 * SignedData inside it second, and owns the results; the operations then query the SignedData
 * through the Asn1Calls table. Changed structures go back out through wrapped, which puts a new
 * ContentInfo around them. The file functions load the bytes and then follow the same paths as the
 * memory ones.
 */
#include "asn1/signer_files/signer_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace signer_files {
namespace {

constexpr int kOk = 0;
constexpr int kNoMemory = 1;
constexpr int kParam = 32;
constexpr int kBuffer = 49;
constexpr int kDecode = 302;
constexpr int kNotSignedData = 314;
constexpr int kNotFound = 322;
constexpr int kAttribute = 323;
// Size of the stack buffers that receive an OID.
constexpr std::uint32_t kMaxOid = 100;
// Largest attribute value signing_time can take in; a longer one ends its search with kAttribute.
constexpr std::uint32_t kMaxValue = 8192;

// Length-prefixed like the OIDs the ASN.1 calls return: the leading 9 counts the bytes after it.
const std::uint8_t kSignedData[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const std::uint8_t kSigningTime[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};

// Clears six 32-bit fields, 24 bytes, and accepts null because callers of signing_time may pass no
// time.
void zero_time(LibraryTime* time) {
  if (time != nullptr) std::memset(static_cast<void*>(time), 0, 6 * sizeof(std::int32_t));
}

// The file's bytes into a vector or a large buffer.
template <typename Bytes>
int read_file(const char* path, Bytes& bytes) {
  if (path == nullptr || path[0] == '\0') return kParam;
  std::wstring wide;
  // The path arrives in the ANSI code page and is widened for the file calls; one that cannot be
  // converted within the length limit counts as a bad parameter.
  if (!platform::ansi_to_wide(path, wide, platform::max_path_chars)) return kParam;
  return read_whole_file(wide, bytes);
}

int content_and_counts_of(const Asn1Calls& asn1, CmsSignedData* sd, std::uint8_t* content,
                          std::uint32_t* content_length, int* version, std::uint32_t* digest_algorithms,
                          std::uint32_t* signers, std::uint32_t* certificates, std::uint32_t* crls) {
  int result = kOk;
  // Each count is optional: a null pointer skips its query. The counts are written before the
  // content is looked at, so they are valid even when kBuffer is returned below.
  if (version != nullptr && (result = asn1.signed_data_version(sd, version)) != kOk) return result;
  if (digest_algorithms != nullptr && (result = asn1.digest_algorithms_count(sd, digest_algorithms)) != kOk)
    return result;
  if (signers != nullptr && (result = asn1.signer_infos_count(sd, signers)) != kOk) return result;
  if (crls != nullptr && (result = asn1.crls_count(sd, crls)) != kOk) return result;
  if (certificates != nullptr && (result = asn1.certificates_count(sd, certificates)) != kOk) return result;
  std::uint32_t size = 0;
  result = asn1.signed_data_content(sd, nullptr, &size);
  if (result != kOk) return result;
  // Three cases end with just the length reported: no content, no buffer, or a buffer too small.
  // For 500 bytes of content, a null buffer gives length 500 and kOk, a 100-byte buffer gives
  // length 500 and kBuffer, and a detached signature gives length 0 and kOk.
  if (size == 0 || content == nullptr || *content_length < size) {
    const bool short_buffer = size != 0 && content != nullptr;
    *content_length = size;
    return short_buffer ? kBuffer : kOk;
  }
  return asn1.signed_data_content(sd, content, content_length);
}

}  // namespace

int Signature::read(std::uint8_t* bytes, std::uint32_t length) {
  const int result = asn1_.decode_content_info(bytes, length, &content_info_);
  return result != kOk ? result : read_signed_data();
}

int Signature::read(LargeBuffer& bytes) {
  // The decoder takes a 32-bit length; a larger size would be cut by the cast below.
  if (bytes.size() > UINT32_MAX) return kParam;
  const int result = asn1_.decode_content_info(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &content_info_);
  // The input is dropped before the inner SignedData is copied out, so that large signatures are
  // not held more often than needed. The caller's buffer is therefore used up, on failure too.
  bytes.release();
  return result != kOk ? result : read_signed_data();
}

int Signature::read_signed_data() {
  std::uint8_t type[kMaxOid] = {};
  std::uint32_t type_size = sizeof type;
  int result = asn1_.content_info_type(content_info_, type, &type_size);
  if (result != kOk) return result;
  // Checked before the content is fetched, so another CMS type gets its own code and not a
  // decoding error.
  if (asn1_.oid_equals(type, kSignedData) == 0) return kNotSignedData;
  std::uint32_t size = 0;
  result = asn1_.content_info_content(content_info_, nullptr, &size);
  if (result != kOk) return result;
  // A ContentInfo of the right type but with nothing inside cannot be decoded further.
  if (size == 0) return kDecode;
  LargeBuffer content;
  if (!content.allocate(size)) return kNoMemory;
  result = asn1_.content_info_content(content_info_, content.data(), &size);
  if (result != kOk) return result;
  // Its content out, the ContentInfo is no longer needed.
  asn1_.free_content_info(content_info_);
  // Cleared so that the destructor does not free it a second time.
  content_info_ = nullptr;
  // The buffer decoded from is local and goes away on return, so the SignedData must not refer to
  // its bytes.
  return asn1_.decode_signed_data(content.data(), size, &signed_data_);
}

// Either pointer may be null: a failed read can stop between the stages, and a successful one has
// already freed the ContentInfo.
Signature::~Signature() {
  if (signed_data_ != nullptr) asn1_.free_signed_data(signed_data_);
  if (content_info_ != nullptr) asn1_.free_content_info(content_info_);
}

// Hands the SignedData to the caller, who must free it from then on; the member is cleared so that
// the destructor leaves it alone.
CmsSignedData* Signature::release_signed_data() {
  CmsSignedData* sd = signed_data_;
  signed_data_ = nullptr;
  return sd;
}

namespace {

// The SignedData's encoding in a new ContentInfo of type signedData, which
// `encode` encodes.
template <typename Encode>
int wrapped(const Asn1Calls& asn1, const CmsSignedData* sd, Encode encode) {
  std::uint32_t size = 0;
  int result = asn1.encode_signed_data(sd, nullptr, &size);
  if (result != kOk) return result;
  LargeBuffer encoded;
  if (!encoded.allocate(size)) return kNoMemory;
  result = asn1.encode_signed_data(sd, encoded.data(), &size);
  if (result != kOk) return result;
  CmsContentInfo* wrapper = nullptr;
  result = asn1.create_content_info(&wrapper);
  if (result != kOk) return result;
  result = asn1.set_content_info_type(wrapper, kSignedData);
  // From the creation of the wrapper on, failures are carried in result and not returned at once,
  // so the single free below is reached on each path.
  if (result == kOk) result = asn1.set_content_info_content(wrapper, encoded.data(), size);
  // The encoding is given up before the wrapper is encoded, to keep fewer copies in memory at
  // once; the wrapper must hold its own copy by then.
  encoded.release();
  if (result == kOk) result = encode(wrapper);
  asn1.free_content_info(wrapper);
  return result;
}

}  // namespace

int wrap_signed_data(const Asn1Calls& asn1, const CmsSignedData* sd, std::uint8_t* out, std::uint32_t* out_length) {
  // The caller's buffer and length go straight to the encoder, so a null out serves as a size
  // query.
  return wrapped(asn1, sd, [&](CmsContentInfo* ci) { return asn1.encode_content_info(ci, out, out_length); });
}

int wrap_signed_data(const Asn1Calls& asn1, const CmsSignedData* sd, std::vector<std::uint8_t>& out) {
  return wrapped(asn1, sd, [&](CmsContentInfo* ci) {
    std::uint32_t size = 0;
    int result = asn1.encode_content_info(ci, nullptr, &size);
    if (result != kOk) return result;
    out.resize(size);
    result = asn1.encode_content_info(ci, out.data(), &size);
    // Trims the vector to the bytes really written, or empties it if the second pass fails. A
    // failure before that leaves the caller's vector as it was.
    out.resize(result == kOk ? size : 0);
    return result;
  });
}

int content_and_counts(const Asn1Calls& asn1, std::uint8_t* cms, std::uint32_t cms_length, std::uint8_t* content,
                       std::uint32_t* content_length, int* version, std::uint32_t* digest_algorithms,
                       std::uint32_t* signers, std::uint32_t* certificates, std::uint32_t* crls) {
  if (cms == nullptr || content_length == nullptr) return kParam;
  Signature signature(asn1);
  const int result = signature.read(cms, cms_length);
  if (result != kOk) return result;
  return content_and_counts_of(asn1, signature.signed_data(), content, content_length, version, digest_algorithms,
                               signers, certificates, crls);
}

int signing_time(const Asn1Calls& asn1, const Codes& codes, std::uint32_t signer, std::uint8_t* cms,
                 std::uint32_t cms_length, LibraryTime* time) {
  if (cms == nullptr) return kParam;
  // Signers are numbered from 1 here. The answer for 0 differs between the libraries, so it comes
  // from codes, and it is given before the signature is decoded.
  if (signer == 0) return codes.signing_time_of_signer_zero;
  Signature signature(asn1);
  int result = signature.read(cms, cms_length);
  if (result != kOk) return result;
  std::uint32_t count = 0;
  result = asn1.signer_infos_count(signature.signed_data(), &count);
  if (result != kOk) return result;
  if (signer > count) return kNotFound;
  CmsSignerInfo* si = nullptr;
  // The ASN.1 calls count from 0, so signer 1 is index 0; the check above keeps the index below
  // count.
  result = asn1.signer_info(signature.signed_data(), signer - 1, &si);
  if (result != kOk) return result;
  RsaAttributes* attributes = nullptr;
  std::uint32_t attribute_count = 0;
  // A signer whose signed attributes cannot be had or counted is treated as having none: the loop
  // is skipped and the answer is kNotFound with a zeroed time.
  if (asn1.signed_attributes(si, &attributes) != kOk || attributes == nullptr ||
      asn1.attributes_count(attributes, &attribute_count) != kOk) {
    attribute_count = 0;
  }
  std::vector<std::uint8_t> value(kMaxValue);
  for (std::uint32_t i = 0; i < attribute_count; ++i) {
    std::uint8_t oid[kMaxOid] = {};
    std::uint32_t oid_size = sizeof oid;
    result = asn1.attribute_oid(attributes, i, oid, &oid_size);
    if (result != kOk) return result;
    std::uint32_t values = 0;
    result = asn1.attribute_values_count(attributes, i, &values);
    // Applies to each attribute passed on the way, not just the signing time: one with two values
    // ahead of it ends the search with kAttribute.
    if (result != kOk || values != 1) return kAttribute;
    std::uint32_t size = kMaxValue;
    result = asn1.attribute_value(attributes, i, 0, value.data(), &size);
    // The value did not fit into kMaxValue bytes. This is told apart from other failures, whose
    // codes are passed on unchanged.
    if (result == kBuffer) return kAttribute;
    if (result != kOk) return result;
    if (asn1.oid_equals(oid, kSigningTime) != 0) {
      // A missing time pointer is an error only once there is a time to write; without the
      // attribute the caller still gets kNotFound.
      if (time == nullptr) return kParam;
      return asn1.decode_time(value.data(), size, time);
    }
  }
  zero_time(time);
  return kNotFound;
}

int delete_signer(const Asn1Calls& asn1, const Codes& codes, std::uint32_t signer, std::uint8_t* cms,
                  std::uint32_t cms_length, std::uint8_t* out, std::uint32_t* out_length) {
  if (signer == 0 || cms == nullptr || cms_length == 0 || out_length == nullptr) return kParam;
  Signature signature(asn1);
  int result = signature.read(cms, cms_length);
  if (result != kOk) return result;
  CmsSignedData* sd = signature.signed_data();
  std::uint32_t count = 0;
  result = asn1.signer_infos_count(sd, &count);
  if (result != kOk) return result;
  // Also taken when the count is 0. The result is then the bare content, not a ContentInfo, so the
  // caller gets back what was signed.
  if (count < 2 && signer == 1) {
    // Without its last signer a signature is its content again.
    std::uint32_t size = 0;
    result = asn1.signed_data_content(sd, nullptr, &size);
    if (result != kOk) return result;
    // A detached signature holds no content to give back.
    if (size == 0) return kNotFound;
    return asn1.signed_data_content(sd, out, out_length);
  }
  result = asn1.delete_signer_info(sd, signer - 1);
  // With one signer and signer 2 asked for, the call lands here. Which code is reported depends on
  // the library: the delete function's own, or kParam for whatever went wrong.
  if (result != kOk) return codes.missing_signer_gives_delete_answer ? result : kParam;
  return wrap_signed_data(asn1, sd, out, out_length);
}

int content_and_counts_of_file(const Asn1Calls& asn1, const char* path, std::uint8_t* content,
                               std::uint32_t* content_length, int* version, std::uint32_t* digest_algorithms,
                               std::uint32_t* signers, std::uint32_t* certificates, std::uint32_t* crls) {
  LargeBuffer bytes;
  int result = read_file(path, bytes);
  if (result != kOk) return result;
  // Unlike the memory version, content_length is checked after the file is read, so a file that
  // cannot be read is reported first.
  if (bytes.empty() || content_length == nullptr) return kParam;
  Signature signature(asn1);
  result = signature.read(bytes);
  if (result != kOk) return result;
  return content_and_counts_of(asn1, signature.signed_data(), content, content_length, version, digest_algorithms,
                               signers, certificates, crls);
}

int signing_time_of_file(const Asn1Calls& asn1, const Codes& codes, std::uint32_t signer, const char* path,
                         LibraryTime* time) {
  std::vector<std::uint8_t> bytes;
  int result = read_file(path, bytes);
  if (result != kOk) return result;
  return signing_time(asn1, codes, signer, bytes.data(), static_cast<std::uint32_t>(bytes.size()), time);
}

int delete_signer_in_file(const Asn1Calls& asn1, const Codes& codes, std::uint32_t signer, const char* path,
                          const char* out_path) {
  // Checked before any work, so a missing output path costs no reading or decoding.
  if (out_path == nullptr || out_path[0] == '\0') return kParam;
  std::vector<std::uint8_t> bytes;
  int result = read_file(path, bytes);
  if (result != kOk) return result;
  const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
  std::vector<std::uint8_t> copy = bytes;  // the first pass may decode PEM in place
  std::uint32_t size = 0;
  // A null output buffer makes this pass a size query; it decodes and deletes in full, on its own
  // copy.
  result = delete_signer(asn1, codes, signer, copy.data(), length, nullptr, &size);
  if (result != kOk) return result;
  std::vector<std::uint8_t> out(size);
  // The second pass starts from the untouched bytes and repeats the deletion, now into a buffer of
  // the reported size.
  result = delete_signer(asn1, codes, signer, bytes.data(), length, out.data(), &size);
  if (result != kOk) return result;
  std::wstring wide;
  if (!platform::ansi_to_wide(out_path, wide, platform::max_path_chars)) return kParam;
  // The output is written only after both passes succeeded, so a failed deletion leaves an
  // existing file at that path alone. The size is the one the second pass reported.
  return write_whole_file(wide, out.data(), size);
}

}  // namespace signer_files
