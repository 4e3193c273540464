/*
 * Reads the certificate files a mask matches into memory and turns PEM entries into DER in place.
 * load_user_certs lists the matches, reads each through read_cert_file and hands the filled store
 * to decode_user_certs. A file that cannot be read ends the load, while an entry that does not
 * decode simply stays as read. Entries keep the order of the listing.
 */
#include "operations/keys/user_certs.h"

#include <cstdio>
#include <new>

#include "core/result_codes.h"
#include "operations/files/core_text.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/file_search.h"
#include "platform/file_system.h"

namespace operations {
namespace {

constexpr std::size_t slack = 10;

}  // namespace

int read_cert_file(const std::string& path, unsigned char* buffer, std::uint32_t* length) {
  if (path.empty() || length == nullptr) return CR_ERR_PARAM;
  std::FILE* file = platform::open_file(wide_path(path), "rb");
  if (file == nullptr) return CR_ERR_OPEN_FILE;
  const std::int64_t size = platform::file_length(file);
  if (size < 0 || size > static_cast<std::int64_t>(UINT32_MAX)) {
    std::fclose(file);
    return CR_ERR_READ_FILE;
  }
  // `length` carries the room in and the file's size out, so the room is saved before the size
  // overwrites it; after CR_ERR_BUFFER the caller knows the size needed.
  const std::uint32_t room = *length;
  *length = static_cast<std::uint32_t>(size);
  int result = 0;
  if (buffer != nullptr && room < *length) {
    result = CR_ERR_BUFFER;
  } else if (buffer != nullptr) {
    std::size_t got = 0;
    // A read may deliver less than asked, so the loop runs until the size is reached; a read of 0
    // bytes ends it early and leaves `got` short.
    while (got < *length) {
      const std::size_t n = platform::read_some(file, buffer + got, *length - got);
      if (n == 0) break;
      got += n;
    }
    if (got != *length) result = CR_ERR_READ_FILE;
  }
  std::fclose(file);
  return result;
}

void decode_user_certs(const Asn1Table& asn1, CertificateStore& store) {
  for (std::vector<unsigned char>& entry : store) {
    std::uint32_t needed = 0;
    const std::uint32_t length = static_cast<std::uint32_t>(entry.size());
    // Without a buffer the call only yields the size needed; a non-zero answer leaves the entry
    // untouched.
    if (asn1.DecodePem(entry.data(), length, nullptr, &needed) != 0) continue;
    std::vector<unsigned char> decoded;
    try {
      decoded.resize(needed + slack);
    } catch (const std::bad_alloc&) {
      continue;
    }
    std::uint32_t size = static_cast<std::uint32_t>(decoded.size());
    if (asn1.DecodePem(entry.data(), length, decoded.data(), &size) != 0) continue;
    // `size` went in as the room with the slack and comes back as the bytes written, so the slack
    // is cut off before the swap.
    decoded.resize(size);
    entry.swap(decoded);
  }
}

KeyResult load_user_certs(const Asn1Table& asn1, Prompter& prompter, const UserCertTexts& texts,
                          const std::string& mask, CertificateStore& store) {
  store.clear();
  const std::wstring wide_mask = platform::to_wide(mask, platform::CodePage::utf8);
  const std::vector<std::wstring> names = platform::matching_files(wide_mask);
  if (names.empty()) {
    prompter.tell(fill_text(texts.none_found, {mask}));
    return {KeyEnd::failed, 0};
  }
  const std::string folder = platform::from_wide(platform::mask_folder(wide_mask), platform::CodePage::utf8);
  for (const std::wstring& name : names) {
    const std::string path = folder + platform::from_wide(name, platform::CodePage::utf8);
    const std::int64_t size = platform::file_size(wide_path(path));
    if (size > static_cast<std::int64_t>(UINT32_MAX)) continue;
    // A size that cannot be had counts as 0, so the file is still tried and a failing read reaches
    // the user with its code.
    const std::uint32_t listed = size < 0 ? 0 : static_cast<std::uint32_t>(size);
    // Tested before adding: 100 files load, and the next one ends the load. Files too long for a
    // 32-bit size were skipped above and do not count.
    if (store.size() == cert_store_limit) {
      prompter.tell(fill_text(texts.too_many, {std::to_string(cert_store_limit)}));
      return {KeyEnd::failed, 0};
    }
    std::vector<unsigned char> buffer;
    try {
      buffer.resize(static_cast<std::size_t>(listed) + slack);
    } catch (const std::bad_alloc&) {
      prompter.tell(texts.out_of_memory);
      return {KeyEnd::failed, 0};
    }
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    int result = read_cert_file(path, buffer.data(), &length);
    // Catches a file that changed after its size was taken: listed at 500 bytes it has 510 of
    // room, so one grown to 505 is read whole and refused here, while one grown past 510 already
    // gave CR_ERR_BUFFER.
    if (result == 0 && length != listed) result = CR_ERR_READ_FILE;
    if (result != 0) {
      prompter.tell(fill_text(texts.unreadable, {path, std::to_string(result)}));
      return {KeyEnd::failed, result};
    }
    buffer.resize(length);
    store.push_back(std::move(buffer));
  }
  decode_user_certs(asn1, store);
  return {};
}

}  // namespace operations
