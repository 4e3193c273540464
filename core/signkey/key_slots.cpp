/*
 * Stores, loads and moves keys in the slots of a carrier whose reads and writes may fail at times,
 * so page work is repeated a bounded number of times. A key counts as loaded only when the
 * directory's CRC is right and the directory's check data match the key. Storing updates the
 * directory and then the slot's pages, while activating the reserve key copies the pages first and
 * clears the old slot last. Loading goes through load_attempt, which picks the current or the
 * older layout by the slot's letter.
 */
#include "core/signkey/key_slots.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/checked_page.h"
#include "base/checksums.h"
#include "core/carrier/carrier_settings.h"
#include "core/pubkey/param_set_letter.h"
#include "core/result_codes.h"
#include "core/signkey/private_key_file.h"
#include "platform/secure_wipe.h"

namespace core {
namespace {

constexpr int directory_tries = 5;
constexpr int slot_tries = 8;
constexpr int load_attempts = 8;
constexpr int older_layout_marker = 'v';
constexpr int reserve_letter_b = '5';

// The fields of the directory page before its check word.
struct KeyDirectory {
  // Six 4-byte check values and six letters fill 30 of the 32 bytes, which leaves two for the CRC.
  std::uint32_t check_value[KEY_SLOT_COUNT] = {};
  std::uint8_t letter[KEY_SLOT_COUNT] = {};
};

KeyDirectory directory_fields(const std::uint8_t page[32]) {
  KeyDirectory directory;
  ByteReader reader(page, 32);
  for (std::uint32_t& check : directory.check_value) reader.get_u32_le(&check);
  reader.get_bytes(directory.letter, KEY_SLOT_COUNT);
  return directory;
}

// Writes the fields and seals the page.
void directory_page(const KeyDirectory& directory, std::uint8_t page[32]) {
  ByteWriter writer(page, 32);
  for (std::uint32_t check : directory.check_value) writer.put_u32_le(check);
  writer.put_bytes(directory.letter, KEY_SLOT_COUNT);
  // The seal covers the fields, so it must come after both are written; a later change to the page
  // needs a new seal.
  key_directory_seal(page);
}

// The older slot-0 layout's two folded check bytes, where slot 5's check
// value stands in the current one.
void older_folded_check(const std::uint8_t page[32], std::uint8_t folded[2]) {
  ByteReader reader(page, 32);
  // Skips 4 * 5 = 20 bytes and so lands on bytes 20-21 of the page.
  reader.skip(4 * (KEY_SLOT_COUNT - 1));
  reader.get_bytes(folded, 2);
}

// The older layout's check word inside the key-protection block: the CRC
// of the identifier field and the stored value's first 30 bytes, kept in
// the stored value's last two.
bool older_block_check_right(const std::uint8_t block[KEY_PROTECTION_BLOCK_SIZE]) {
  ByteReader reader(block, KEY_PROTECTION_BLOCK_SIZE);
  const std::uint8_t* covered = nullptr;
  std::uint16_t check_word = 0;
  reader.skip(KEY_LABEL_SIZE + KEY_SECRET_SIZE);
  // After skipping 12 + 8 = 20 bytes, the span takes 32 + 32 - 2 = 62 bytes, 20 to 81 of the
  // block, and leaves the check word at 82-83.
  reader.get_span(KEY_ID_FIELD_SIZE + PRIVATE_KEY_SIZE - 2, &covered);
  reader.get_u16_le(&check_word);
  return check_word == crc16_compute(covered, KEY_ID_FIELD_SIZE + PRIVATE_KEY_SIZE - 2);
}

bool read_page(CarrierPages& carrier, int address, std::uint8_t page[32]) {
  return carrier.read(address, 32, page) == CR_OK;
}

// Reads the directory twice until both reads agree.
bool read_directory_stable(CarrierPages& carrier, std::uint8_t page[32]) {
  // Two equal reads guard against a misread page being changed and written back; both reads are
  // taken afresh on each try.
  for (int attempt = 0; attempt < directory_tries; ++attempt) {
    std::uint8_t again[32];
    if (read_page(carrier, KEY_DIRECTORY_PAGE, page) && read_page(carrier, KEY_DIRECTORY_PAGE, again) &&
        std::memcmp(page, again, 32) == 0)
      return true;
  }
  return false;
}

bool write_pages(CarrierPages& carrier, const int* addresses, const std::uint8_t* const* pages, int count,
                 int tries) {
  // A failed write ends the pass, and the next try starts again from the first page, so a page may
  // be written more than once.
  for (int attempt = 0; attempt < tries; ++attempt) {
    bool all = true;
    for (int i = 0; i < count && all; ++i) all = carrier.write(addresses[i], pages[i]) == CR_OK;
    if (all) return true;
  }
  return false;
}

bool write_directory(CarrierPages& carrier, const std::uint8_t directory[32]) {
  const int address = KEY_DIRECTORY_PAGE;
  const std::uint8_t* const page = directory;
  return write_pages(carrier, &address, &page, 1, directory_tries);
}

bool pages_read_back(CarrierPages& carrier, const int* addresses, const std::uint8_t* const* pages, int count,
                     int tries) {
  // Any page that fails to read or differs makes the next try compare the whole set again.
  for (int attempt = 0; attempt < tries; ++attempt) {
    bool all = true;
    for (int i = 0; i < count && all; ++i) {
      std::uint8_t read[32];
      all = read_page(carrier, addresses[i], read) && std::memcmp(read, pages[i], 32) == 0;
    }
    if (all) return true;
  }
  return false;
}

// The older slot-0 layout: letter B, a CRC inside the protection block and
// the folded check bytes in the directory.
cr_result load_older_layout(const std::uint8_t stored[STORED_KEY_SIZE], const std::uint8_t directory[32],
                            const std::uint8_t* master_key, const std::uint8_t rom_id[8], CarrierKey* key) {
  if (master_key == nullptr) {
    std::uint8_t block[KEY_PROTECTION_BLOCK_SIZE];
    key_protection_block(key_label_carrier, rom_id, stored, block);
    // The CRC is tested before the digest is taken, and the block is wiped before the result is
    // acted on, so that both outcomes leave no copy of it.
    bool crc_right = older_block_check_right(block);
    platform::secure_wipe(block, sizeof block);
    if (!crc_right) return CR_ERR_CRC;
    key_protection_value(key_label_carrier, rom_id, stored, key->private_key);
  } else {
    // With a master key the caller has already XORed the stored bytes, so they are the private key
    // itself and the CRC inside the block is not consulted.
    std::memcpy(key->private_key, stored, PRIVATE_KEY_SIZE);
  }
  std::uint8_t folded[2];
  std::uint8_t stored_folded[2];
  key_folded_check(key->private_key, key->id_field, folded);
  older_folded_check(directory, stored_folded);
  if (std::memcmp(folded, stored_folded, 2) != 0) return CR_ERR_CRC;
  key->letter = 'B';
  return CR_OK;
}

// Makes one complete pass from presence check to key check. It sets final only for an error that
// another try cannot change; the other errors leave it alone and key_slot_load tries again. The
// returns before the key is filled in leave key untouched.
cr_result load_attempt(Carrier& carrier, int slot, const std::uint8_t* master_key, CarrierKey* key,
                       std::uint8_t rom_id[8], bool* final) {
  if (!carrier.present()) return CR_ERR_NO_TM;
  if (carrier.read_rom_id(rom_id) != CR_OK) return CR_ERR_READ_TM;
  // The first ROM identifier byte decides which slots the carrier has; slot 0 is accepted for
  // every family.
  if (slot != 0 && !family_holds_all_slots(rom_id[0])) {
    *final = true;
    return CR_ERR_WRITE_TM;
  }
  std::uint8_t directory[32];
  if (!read_page(carrier, KEY_DIRECTORY_PAGE, directory)) return CR_ERR_READ_TM;
  if (!key_directory_sealed(directory)) return CR_ERR_CRC;
  std::uint8_t stored[STORED_KEY_SIZE];
  // The value page fills bytes 0-31 and the identifier page bytes 32-63, the order the
  // key-protection functions expect.
  if (!read_page(carrier, key_slot_value_page(slot), stored) ||
      !read_page(carrier, key_slot_id_page(slot), stored + 32)) {
    platform::secure_wipe(stored, sizeof stored);
    return CR_ERR_READ_TM;
  }
  // This must come before the identifier is copied and tested, since the master key covers both
  // halves. It reads 64 bytes, so master_key must be at least that long.
  if (master_key != nullptr)
    for (int i = 0; i < STORED_KEY_SIZE; ++i) stored[i] ^= master_key[i];
  cr_result result = CR_OK;
  std::memcpy(key->id_field, stored + PRIVATE_KEY_SIZE, KEY_ID_FIELD_SIZE);
  const KeyDirectory fields = directory_fields(directory);
  int letter = fields.letter[slot];
  // A zero first byte counts as an empty identifier, and no check value is computed for it.
  if (key->id_field[0] == 0) {
    result = CR_ERR_READ_TM;
  } else if (slot == 0 && letter == older_layout_marker) {
    result = load_older_layout(stored, directory, master_key, rom_id, key);
  } else {
    // '5' has to become 'B' before the letter is looked up, and the caller then sees 'B' in the
    // key. The mapping holds for any slot, because an activated reserve key carries its '5' into
    // slot 0.
    if (letter == reserve_letter_b) letter = 'B';
    if (param_set_from_letter(letter) < 1) {
      result = CR_ERR_CRC;
    } else {
      if (master_key != nullptr) std::memcpy(key->private_key, stored, PRIVATE_KEY_SIZE);
      else key_protection_value(key_label_carrier, rom_id, stored, key->private_key);
      key->letter = letter;
      // The check value is computed from the recovered private key, so a wrong master key or
      // another carrier's ROM identifier shows up here as a CRC error.
      if (key_check_value(key->private_key, key->id_field) != fields.check_value[slot]) result = CR_ERR_CRC;
    }
  }
  platform::secure_wipe(stored, sizeof stored);
  // A key that failed its check is not left with the caller; the wipe also clears the letter.
  if (result != CR_OK) platform::secure_wipe(key, sizeof *key);
  return result;
}

}  // namespace

int key_slot_id_page(int slot) {
  if (slot == 0) return 64;
  if (slot == 1) return 192;
  // Slots 2 to 5 get 512, 576, 640 and 704.
  return (slot + 6) * 64;
}

int key_slot_value_page(int slot) {
  if (slot == 0) return 96;
  if (slot == 1) return 224;
  // Keeps the value page 32 bytes after the identifier page: slot 2 gives 2 * 64 + 416 = 544, next
  // to 512.
  return slot * 64 + 416;
}

void key_directory_seal(std::uint8_t page[32]) { checked_page_seal(page, PageCheck::at_end); }

bool key_directory_sealed(const std::uint8_t page[32]) { return checked_page_intact(page, PageCheck::at_end); }

cr_result key_slot_rom_id(CarrierPages& carrier, int slot, std::uint8_t rom_id[8]) {
  cr_result result = carrier.read_rom_id(rom_id);
  if (result != CR_OK) return result;
  if (slot != 0 && !family_holds_all_slots(rom_id[0])) return CR_ERR_READ_TM;
  return CR_OK;
}

cr_result key_slot_write(CarrierPages& carrier, int slot, const std::uint8_t stored[STORED_KEY_SIZE],
                         std::uint32_t check, int letter) {
  std::uint8_t directory[32];
  if (!read_directory_stable(carrier, directory)) return CR_ERR_READ_TM;
  // The whole directory is carried over, so the entries of the other slots survive the rewrite.
  KeyDirectory fields = directory_fields(directory);
  fields.check_value[slot] = check;
  fields.letter[slot] = static_cast<std::uint8_t>(slot == 1 && letter == 'B' ? reserve_letter_b : letter);
  directory_page(fields, directory);
  if (!write_directory(carrier, directory)) return CR_ERR_WRITE_TM;
  const int addresses[3] = {key_slot_id_page(slot), key_slot_value_page(slot), KEY_DIRECTORY_PAGE};
  const std::uint8_t* const pages[3] = {stored + 32, stored, directory};
  // The count is 2 for writing, since the directory went out above, and 3 for reading back, so
  // that the directory is compared too.
  if (!write_pages(carrier, addresses, pages, 2, slot_tries) ||
      !pages_read_back(carrier, addresses, pages, 3, slot_tries))
    return CR_ERR_WRITE_TM;
  return CR_OK;
}

cr_result key_slot_load(Carrier& carrier, int slot, const std::uint8_t* master_key, CarrierKey* key,
                        std::uint8_t rom_id[8]) {
  cr_result result = CR_ERR_READ_TM;
  for (int attempt = 0; attempt < load_attempts; ++attempt) {
    bool final = false;
    result = load_attempt(carrier, slot, master_key, key, rom_id, &final);
    // A later success replaces earlier errors; otherwise the code of the last attempt stands.
    if (result == CR_OK || final) break;
  }
  return result;
}

// Slot 1's pages are overwritten last, so if an earlier step fails the reserve key's bytes are
// still on the carrier.
cr_result key_slot_activate_reserve(CarrierPages& carrier, std::uint8_t rom_id[8]) {
  if (carrier.read_rom_id(rom_id) != CR_OK || !family_holds_all_slots(rom_id[0])) return CR_ERR_READ_TM;
  std::uint8_t reserve[2][32];
  bool read = false;
  for (int attempt = 0; attempt < directory_tries && !read; ++attempt)
    read = read_page(carrier, key_slot_id_page(1), reserve[0]) &&
           read_page(carrier, key_slot_value_page(1), reserve[1]);
  cr_result result = CR_OK;
  const int slot0[2] = {key_slot_id_page(0), key_slot_value_page(0)};
  // The pages can move unchanged because the protection value depends on the label, the ROM
  // identifier and the stored bytes, not on the slot number.
  const std::uint8_t* const moved[2] = {reserve[0], reserve[1]};
  if (!read) result = CR_ERR_READ_TM;
  else if (!write_pages(carrier, slot0, moved, 2, directory_tries)) result = CR_ERR_WRITE_TM;
  platform::secure_wipe(reserve, sizeof reserve);
  if (result != CR_OK) return result;

  std::uint8_t directory[32];
  bool sealed = false;
  for (int attempt = 0; attempt < directory_tries && !sealed; ++attempt)
    sealed = read_page(carrier, KEY_DIRECTORY_PAGE, directory) && key_directory_sealed(directory);
  // A directory with a wrong CRC must stop here, because directory_page would put a right CRC on
  // damaged fields.
  if (!sealed) return CR_ERR_READ_TM;
  KeyDirectory fields = directory_fields(directory);
  fields.check_value[0] = fields.check_value[1];
  fields.check_value[1] = 0;
  // The letter moves as it stands, '5' included, and the check value stays right because the key
  // itself has not changed.
  fields.letter[0] = fields.letter[1];
  fields.letter[1] = 0;
  directory_page(fields, directory);
  if (!write_directory(carrier, directory)) return CR_ERR_WRITE_TM;

  std::uint8_t filler[32];
  std::memset(filler, 0x55, sizeof filler);
  const int slot1[2] = {key_slot_id_page(1), key_slot_value_page(1)};
  const std::uint8_t* const fillers[2] = {filler, filler};
  if (!write_pages(carrier, slot1, fillers, 2, directory_tries)) return CR_ERR_WRITE_TM;
  return CR_OK;
}

}  // namespace core
