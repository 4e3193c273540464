/*
 * Reads and writes the heads of key tables and subscriber packages, and checks the sums of their
 * entries. Both heads have a short form of 16-bit numbers and a long form of 32-bit numbers behind
 * an 8-byte magic; readers choose by the magic, writers by the size of the numbers. Each reader
 * reports the head's size, which is where the data after it begins.
 */
#include "core/netkey/netkey_format.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/result_codes.h"

namespace core::netkey {

const std::uint8_t TABLE_MAGIC[MAGIC_SIZE] = {'K', 'T', 'a', 'b', 'l', 'e', 'V', '2'};
const std::uint8_t PACKAGE_MAGIC[MAGIC_SIZE] = {'K', 'L', 'G', 'E', 'N', 'F', 'V', '2'};

namespace {

bool starts_with_magic(const std::uint8_t* data, std::size_t size, const std::uint8_t magic[MAGIC_SIZE]) {
  return size >= MAGIC_SIZE && std::memcmp(data, magic, MAGIC_SIZE) == 0;
}

void append(const std::uint8_t* data, std::size_t size, Bytes* out) { out->insert(out->end(), data, data + size); }

}  // namespace

// Adds the value's little-endian 32-bit words modulo 2^32: 0xFFFFFFFF and 2 give 1. The loop ends
// when no whole word is left.
std::uint32_t entry_sum(const std::uint8_t value[KEY_SIZE]) {
  ByteReader reader(value, KEY_SIZE);
  std::uint32_t sum = 0;
  std::uint32_t word = 0;
  while (reader.get_u32_le(&word)) sum += word;
  return sum;
}

bool entry_sum_right(const std::uint8_t entry[ENTRY_SIZE]) {
  std::uint32_t stored = 0;
  ByteReader(entry + KEY_SIZE, CHECK_SIZE).get_u32_le(&stored);
  return stored == entry_sum(entry);
}

cr_result table_head_read(const std::uint8_t* data, std::size_t size, TableHead* head) {
  ByteReader reader(data, size);
  bool read = false;
  if (starts_with_magic(data, size, TABLE_MAGIC)) {
    read = reader.skip(MAGIC_SIZE) && reader.get_u32_le(&head->network) && reader.get_u32_le(&head->count);
  } else {
    std::uint16_t network = 0;
    std::uint16_t count = 0;
    read = reader.get_u16_le(&network) && reader.get_u16_le(&count);
    head->network = network;
    head->count = count;
  }
  // Set before the name is looked at, so a caller can tell missing numbers from a bad name, though
  // both may return CR_ERR_BUFFER.
  head->numbers_read = read;
  std::uint8_t name_length = 0;
  if (!read || !reader.get_u8(&name_length)) return CR_ERR_BUFFER;
  if (name_length > NAME_FIELD_MAX) return CR_ERR_READ_FILE;
  if (!reader.skip(name_length)) return CR_ERR_BUFFER;
  head->size = size - reader.remaining();
  return CR_OK;
}

// One entry more than the count: 20 gives 21 entries. The 64-bit argument keeps the largest 32-bit
// count from wrapping to 0.
std::uint64_t entries_size(std::uint64_t count) { return (count + 1) * ENTRY_SIZE; }

void table_head_write(std::uint32_t network, std::uint32_t count, const char* name, Bytes* out) {
  std::uint8_t head[TABLE_LONG_HEADER + 1];
  ByteWriter writer(head, sizeof head);
  // Numbers below 256 leave the second byte of a short head 0, which cannot match the 'T' of the
  // magic. Network 5 with 300 subscribers takes the long form.
  if (network < 256 && count < 256) {
    writer.put_u16_le(static_cast<std::uint16_t>(network));
    writer.put_u16_le(static_cast<std::uint16_t>(count));
  } else {
    writer.put_bytes(TABLE_MAGIC, MAGIC_SIZE);
    writer.put_u32_le(network);
    writer.put_u32_le(count);
  }
  const std::size_t name_length = std::strlen(name);
  // The length counts the closing zero, which is stored too: "abc" is written as 4 and four bytes.
  // It has to stay within NAME_FIELD_MAX, the longest table_head_read accepts.
  writer.put_u8(static_cast<std::uint8_t>(name_length + 1));
  append(head, writer.length(), out);
  append(reinterpret_cast<const std::uint8_t*>(name), name_length + 1, out);
}

bool package_head_read(const std::uint8_t* data, std::size_t size, PackageHead* head) {
  ByteReader reader(data, size);
  if (starts_with_magic(data, size, PACKAGE_MAGIC)) {
    if (!reader.skip(MAGIC_SIZE) || !reader.get_u32_le(&head->network) || !reader.get_u32_le(&head->subscriber) ||
        !reader.get_u32_le(&head->count))
      return false;
  } else {
    // Collected first, so a short head that is cut off leaves *head untouched; the long form fills
    // the fields as it goes.
    std::uint16_t numbers[3] = {};
    for (std::uint16_t& number : numbers)
      if (!reader.get_u16_le(&number)) return false;
    head->network = numbers[0];
    head->subscriber = numbers[1];
    head->count = numbers[2];
  }
  head->size = size - reader.remaining();
  return true;
}

void package_head_write(std::uint32_t network, std::uint32_t subscriber, std::uint32_t count, Bytes* out) {
  std::uint8_t head[PACKAGE_LONG_HEADER];
  ByteWriter writer(head, sizeof head);
  // All three must be below 256; one larger number moves the whole head to the long form.
  if (network < 256 && subscriber < 256 && count < 256) {
    writer.put_u16_le(static_cast<std::uint16_t>(network));
    writer.put_u16_le(static_cast<std::uint16_t>(subscriber));
    writer.put_u16_le(static_cast<std::uint16_t>(count));
  } else {
    writer.put_bytes(PACKAGE_MAGIC, MAGIC_SIZE);
    writer.put_u32_le(network);
    writer.put_u32_le(subscriber);
    writer.put_u32_le(count);
  }
  append(head, writer.length(), out);
}

}  // namespace core::netkey
