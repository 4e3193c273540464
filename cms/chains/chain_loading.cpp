/*
 * Turns the files matching a path pattern into one list of certificates or of CRLs. load_chain
 * takes the current time once and walks the matches; each file is read whole, converted from PEM
 * if needed, decoded and appended with its path as the node's name. The first error that add_file
 * reports ends the walk and frees everything gathered, so a caller gets either a complete result
 * or an empty list. Files that hold no certificate are passed over, while an undecodable CRL file
 * is an error.
 */
#include "cms/chains/chain_loading.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "cms/binding/asn1_binding.h"
#include "cms/cms_result.h"
#include "cms/binding/library_time.h"
#include "cms/checking/signed_data_reader.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_search.h"
#include "platform/file_system.h"

namespace cms {
namespace {

constexpr std::int64_t kFourGiB = std::int64_t{1} << 32;

// The bytes as DER: PEM decoded when they are PEM.
std::vector<uint8_t> der_of(std::vector<uint8_t> bytes) {
  uint32_t size = 0;
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  // This call only asks for the decoded size; when it fails or gives 0, the bytes are taken as DER
  // already and returned unchanged.
  if (length == 0 || CMS_ASN1(DecodePem)(bytes.data(), length, nullptr, &size) != CMS_OK || size == 0) return bytes;
  std::vector<uint8_t> decoded(size);
  if (CMS_ASN1(DecodePem)(bytes.data(), length, decoded.data(), &size) != CMS_OK) return bytes;
  decoded.resize(size);
  return decoded;
}

// Every certificate a SignedData carries, each node naming the file; 302
// when one does not decode (the nodes before it stay).
int add_signed_data_certificates(CrlChainNode** list, std::vector<uint8_t>& bytes, const char* path) {
  SignedDataReader reader;
  int result = reader.read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (result != CMS_OK) return result;
  uint32_t count = 0;
  result = CMS_ASN1(GetCmsSignedDataCertificatesCount)(reader.signed_data(), &count);
  if (result != CMS_OK) return result;
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<uint8_t> certificate;
    uint8_t kind = 0;
    result = query_bytes(
        [&](uint8_t* out, uint32_t* size) {
          return CMS_ASN1(GetCmsSignedDataEncodedCertificate)(reader.signed_data(), i, &kind, out, size);
        },
        certificate);
    if (result != CMS_OK) return CMS_ERR_DECODE;
    CrlChainNode* node = decode_and_add_certificate(list, certificate.data(), static_cast<uint32_t>(certificate.size()));
    if (node == nullptr) return CMS_ERR_DECODE;
    if (!set_node_file_name(node, path)) return CMS_ERR_NO_MEMORY;
  }
  return CMS_OK;
}

int add_file(bool want_crl, const std::wstring& wide_path, const std::string& path, std::int64_t listed_size,
             const LibraryTime* now, int mode, CrlChainNode** list) {
  std::vector<uint8_t> bytes;
  int result = read_whole_file(wide_path, bytes);
  if (result != CMS_OK) return result;
  // The size was taken before the file was opened; a file that grew or shrank in between is
  // refused, which ends the whole load.
  if (static_cast<std::int64_t>(bytes.size()) != listed_size) return CMS_ERR_READ;
  return add_list_bytes(want_crl, std::move(bytes), path.c_str(), now, mode, list);
}

}  // namespace

int add_list_bytes(bool want_crl, std::vector<uint8_t> bytes, const char* path, const LibraryTime* now, int mode,
                   CrlChainNode** list) {
  bytes = der_of(std::move(bytes));
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  int result = CMS_OK;
  if (want_crl) {
    X509Crl* crl = nullptr;
    // Unlike a file without certificates, this stops the load in every mode.
    if (CMS_ASN1(DecodeX509Crl)(bytes.data(), length, &crl) != CMS_OK || crl == nullptr) return CMS_ERR_CRL_FILE;
    result = check_crl_time(now, crl);
    if (result != CMS_OK) {
      // The CRL is not in the list yet, so it has to be freed here. Mode 1 then reports the failed
      // check and so ends the load; in other modes the CRL is left out and the next file follows.
      CMS_ASN1(FreeX509Crl)(crl);
      return mode == 1 ? result : CMS_OK;
    }
    CrlChainNode* node = add_crl_node(list, crl);
    // If only the name fails, the node is already linked and stays owned by the list, which
    // load_chain then frees.
    if (node == nullptr || !set_node_file_name(node, path)) return CMS_ERR_NO_MEMORY;
    return CMS_OK;
  }
  if (CrlChainNode* node = decode_and_add_certificate(list, bytes.data(), length))
    return set_node_file_name(node, path) ? CMS_OK : CMS_ERR_NO_MEMORY;
  // Not a certificate: perhaps a signature carrying some. Its outcome does
  // not stop the list, and a file that is neither is passed over.
  add_signed_data_certificates(list, bytes, path);
  return CMS_OK;
}

int check_crl_time(const LibraryTime* time, const X509Crl* crl) {
  if (crl == nullptr) return CMS_ERR_PARAM;
  // Declared at function level because time may point into it until the last comparison.
  OwnedTime now;
  if (time == nullptr) {
    now = new_time();
    if (!now) return CMS_ERR_NO_MEMORY;
    CMS_ASN1(GetCurrentLibTime)(now.get());
    time = now.get();
  }
  OwnedTime this_update = new_time();
  OwnedTime next_update = new_time();
  if (!this_update || !next_update) return CMS_ERR_NO_MEMORY;
  int result = CMS_ASN1(GetX509CrlThisUpdate)(crl, this_update.get());
  if (result != CMS_OK) return result;
  if (CMS_ASN1(GetX509CrlNextUpdate)(crl, next_update.get()) != CMS_OK)
    return CMS_ASN1(CompareTime)(time, this_update.get()) < 0 ? CMS_ERR_CRL_TIME : CMS_OK;
  return CMS_ASN1(TestTimeValidity)(this_update.get(), time, next_update.get()) == 0 ? CMS_OK : CMS_ERR_CRL_TIME;
}

int load_chain(bool want_crl, const char* pattern, CrlChainNode** list, int mode) {
  *list = nullptr;
  // No pattern is a success with an empty list, not an error.
  if (pattern == nullptr || pattern[0] == '\0') return CMS_OK;
  // One time serves every file, so all CRLs of a load are judged at the same instant.
  OwnedTime now = new_time();
  if (!now) return CMS_ERR_NO_MEMORY;
  CMS_ASN1(GetCurrentLibTime)(now.get());
  std::wstring wide_pattern;
  if (!platform::ansi_to_wide(pattern, wide_pattern, platform::max_path_chars)) return CMS_ERR_PARAM;
  const std::wstring folder = platform::mask_folder(wide_pattern);
  int result = CMS_OK;
  for (const std::wstring& name : platform::matching_files(wide_pattern)) {
    // The matches are names without a folder, so the pattern's own folder goes in front.
    const std::wstring wide_path = folder + name;
    if (wide_path.size() > platform::max_path_chars) continue;
    const std::int64_t size = platform::file_size(wide_path);
    // Lengths are cast to uint32_t further on: a file of exactly 4294967296 bytes would become
    // length 0. Such files are skipped without an error.
    if (size >= kFourGiB) continue;
    result = add_file(want_crl, wide_path, platform::wide_to_ansi(wide_path), size, now.get(), mode, list);
    if (result != CMS_OK) break;
  }
  if (result != CMS_OK) {
    // want_crl is fixed for the whole load, so all nodes share one kind and free_chain runs to the
    // end of the list.
    free_chain(*list, want_crl ? kCrlNode : kCertificateNode);
    *list = nullptr;
  }
  return result;
}

}  // namespace cms
