// What the ASN.1 library and the CMS library both do with a whole CMS
// signature (buffer or file): its content and counts, a signer's signing
// time, and a signer removed. One implementation for both: each library
// hands in the ASN.1 functions as it reaches them (its own, or those it
// bound by name) and the codes it answers where the two differ.
#pragma once

#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"
#include "base/large_buffer.h"

namespace signer_files {

struct Asn1Calls {
  decltype(&::DecodeCmsContentInfo) decode_content_info;
  decltype(&::FreeCmsContentInfo) free_content_info;
  decltype(&::GetCmsContentInfoTypeOid) content_info_type;
  decltype(&::GetCmsContentInfoContent) content_info_content;
  decltype(&::IsOidEquals) oid_equals;
  decltype(&::CreateCmsContentInfo) create_content_info;
  decltype(&::SetCmsContentInfoTypeOid) set_content_info_type;
  decltype(&::SetCmsContentInfoContent) set_content_info_content;
  decltype(&::EncodeCmsContentInfo) encode_content_info;
  decltype(&::DecodeCmsSignedData) decode_signed_data;
  decltype(&::EncodeCmsSignedData) encode_signed_data;
  decltype(&::FreeCmsSignedData) free_signed_data;
  decltype(&::GetCmsSignedDataVersion) signed_data_version;
  decltype(&::GetCmsSignedDataDigestAlgorithmsCount) digest_algorithms_count;
  decltype(&::GetCmsSignedDataSignerInfosCount) signer_infos_count;
  decltype(&::GetCmsSignedDataCertificatesCount) certificates_count;
  decltype(&::GetCmsSignedDataCrlsCount) crls_count;
  decltype(&::GetCmsSignedDataContent) signed_data_content;
  decltype(&::GetCmsSignedDataSignerInfo) signer_info;
  decltype(&::DeleteCmsSignedDataSignerInfo) delete_signer_info;
  decltype(&::GetCmsSignerInfoSignedAttributes) signed_attributes;
  decltype(&::GetRsaAttributesAttributesCount) attributes_count;
  decltype(&::GetRsaAttributesAttributeOid) attribute_oid;
  decltype(&::GetRsaAttributesAttributeValuesCount) attribute_values_count;
  decltype(&::GetRsaAttributesAttributeValue) attribute_value;
  decltype(&::DecodeTime) decode_time;
};

// Where the two libraries answer differently.
struct Codes {
  // The signing time of signer number 0 (the ASN.1 library: 322, as for a
  // number above the count; the CMS library: 32, a bad argument).
  int signing_time_of_signer_zero;
  // Removing a signer the signature does not have: true passes the
  // delete's own answer up (the CMS library), false answers 32.
  bool missing_signer_gives_delete_answer;
};

// A signature read as far as its SignedData; both are freed with the
// object. PEM is decoded in place in the bytes given to read().
class Signature {
 public:
  explicit Signature(const Asn1Calls& asn1) : asn1_(asn1) {}
  ~Signature();
  Signature(const Signature&) = delete;
  Signature& operator=(const Signature&) = delete;

  // 314 for a ContentInfo of another type. The ContentInfo is freed as
  // soon as its content is out.
  int read(std::uint8_t* bytes, std::uint32_t length);
  // The same over bytes that are released once the ContentInfo holds its
  // copy: a large signature is then never held three times over.
  int read(LargeBuffer& bytes);
  CmsSignedData* signed_data() const { return signed_data_; }
  // The SignedData passes to the caller, who frees it.
  CmsSignedData* release_signed_data();

 private:
  int read_signed_data();

  const Asn1Calls& asn1_;
  CmsContentInfo* content_info_ = nullptr;
  CmsSignedData* signed_data_ = nullptr;
};

// A new ContentInfo of type signedData around the SignedData, by the size
// query.
int wrap_signed_data(const Asn1Calls& asn1, const CmsSignedData* sd, std::uint8_t* out, std::uint32_t* out_length);
// The same into a vector.
int wrap_signed_data(const Asn1Calls& asn1, const CmsSignedData* sd, std::vector<std::uint8_t>& out);

// The content (size query: none gives length 0) and, for each pointer
// given, the version and the numbers of digest algorithms, signers,
// certificates and CRLs. 32 for a null signature or length pointer, 314
// for other than SignedData.
int content_and_counts(const Asn1Calls& asn1, std::uint8_t* cms, std::uint32_t cms_length, std::uint8_t* content,
                       std::uint32_t* content_length, int* version, std::uint32_t* digest_algorithms,
                       std::uint32_t* signers, std::uint32_t* certificates, std::uint32_t* crls);

// Signer `signer` (from 1)'s signingTime into *time. 322 for no such
// signer; no signingTime zeroes the time and gives 322; an attribute with
// other than one value, or one longer than 8192 bytes, 323.
int signing_time(const Asn1Calls& asn1, const Codes& codes, std::uint32_t signer, std::uint8_t* cms,
                 std::uint32_t cms_length, LibraryTime* time);

// The signature without signer `signer`, by the size query; the last (or
// only) signer of a signature gives back its content (322 without one).
int delete_signer(const Asn1Calls& asn1, const Codes& codes, std::uint32_t signer, std::uint8_t* cms,
                  std::uint32_t cms_length, std::uint8_t* out, std::uint32_t* out_length);

// The file forms: the whole file read (12, 3, 46) and handed to the buffer
// form; the removal written whole through the file commit (12, 47).
int content_and_counts_of_file(const Asn1Calls& asn1, const char* path, std::uint8_t* content,
                               std::uint32_t* content_length, int* version, std::uint32_t* digest_algorithms,
                               std::uint32_t* signers, std::uint32_t* certificates, std::uint32_t* crls);
int signing_time_of_file(const Asn1Calls& asn1, const Codes& codes, std::uint32_t signer, const char* path,
                         LibraryTime* time);
int delete_signer_in_file(const Asn1Calls& asn1, const Codes& codes, std::uint32_t signer, const char* path,
                          const char* out_path);

}  // namespace signer_files
