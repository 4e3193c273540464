/*
 * Takes two files apart to make one key: the recipient's number comes from the head of the
 * encrypted file, and that number picks the entry in the key file. The entry goes into a fixed
 * buffer that the core loads into a handle. The steps form a chain in which each runs only if the
 * one before succeeded, so a break before the load leaves the handle 0.
 */
#include "operations/keys/composite_key.h"

#include <cstdio>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "operations/files/core_text.h"
#include "operations/keys/secret_text.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace operations {
namespace {

constexpr int result_cannot_open = 12;
constexpr int key_head_size = 6;
constexpr int encrypted_head_size = 8;
constexpr std::uint16_t central_subscriber = 1;

// Reads exactly `size` bytes at `offset`; false on a short read.
bool read_at(std::FILE* file, std::int64_t offset, std::uint8_t* out, std::size_t size) {
  return platform::file_seek(file, offset, SEEK_SET) && std::fread(out, 1, size, file) == size;
}

// The recipient in bytes 6-7 of the encrypted file; false when the file
// does not open or is shorter.
bool recipient_of(const std::string& encrypted, std::uint16_t* recipient) {
  std::FILE* file = platform::open_file(wide_path(encrypted), "rb");
  if (file == nullptr) return false;
  std::uint8_t head[encrypted_head_size];
  const bool read = read_at(file, 0, head, sizeof head);
  std::fclose(file);
  ByteReader reader(head, sizeof head);
  std::uint16_t kind_form = 0, network = 0, sender = 0;
  // `read` is tested first because a short read leaves `head` partly unset. Taking four 16-bit
  // fields in turn puts the last one at byte 6.
  return read && reader.get_u16_le(&kind_form) && reader.get_u16_le(&network) && reader.get_u16_le(&sender) &&
         reader.get_u16_le(recipient);
}

}  // namespace

int load_composite_key(const binding::CoreTable& core, cr_handle context, const std::string& key_file,
                       const std::string& encrypted, int flag, cr_handle* net_key, bool* central_out) {
  *net_key = 0;
  if (central_out != nullptr) *central_out = false;
  std::FILE* file = platform::open_file(wide_path(key_file), "rb");
  if (file == nullptr) return result_cannot_open;
  std::uint8_t head[key_head_size];
  std::uint16_t network = 0, own = 0, third = 0, recipient = 0;
  ByteReader reader(head, sizeof head);
  const bool central = read_at(file, 0, head, sizeof head) && reader.get_u16_le(&network) && reader.get_u16_le(&own) &&
                       reader.get_u16_le(&third) && own == central_subscriber;
  // Set before the entry is sought, so the caller can tell a user off the centre from a centre
  // whose entry could not be read.
  if (central_out != nullptr) *central_out = central;
  std::uint8_t entry[net_entry_size];
  // Entries count from 0 after the 6-byte head: recipient 3 has its entry at 6 + 36 x 3 = 114.
  const bool entry_read =
      central && recipient_of(encrypted, &recipient) &&
      read_at(file, key_head_size + static_cast<std::int64_t>(net_entry_size) * recipient, entry, sizeof entry);
  std::fclose(file);
  int result = 0;
  if (entry_read) {
    std::uint8_t buffer[composite_key_size];
    ByteWriter writer(buffer, sizeof buffer);
    writer.put_u16_le(network);
    writer.put_u16_le(recipient);
    writer.put_u16_le(central_subscriber);
    writer.put_bytes(entry, sizeof entry);
    writer.put_bytes(entry, sizeof entry);
    // Three 16-bit numbers and two entries, 6 + 72 = 78 bytes, must fill the buffer exactly before
    // it is loaded.
    if (!writer.failed() && writer.length() == sizeof buffer)
      result = core.cr_netbuf_load(context, buffer, composite_key_size, flag, net_key);
    wipe_bytes(buffer, sizeof buffer);
  }
  // Done even when no key was built, since a short read may have left key bytes here.
  wipe_bytes(entry, sizeof entry);
  return result;
}

}  // namespace operations
