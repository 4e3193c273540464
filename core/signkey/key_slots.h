// Signature keys on a carrier: six key slots of two 32-byte pages each
// (slot 0 the key in use, slot 1 the reserve key) and the directory page 0:
//
//   bytes 4n..4n+3  check value of slot n (n = 0..5), little-endian
//   byte 24 + n     parameter-set letter of slot n ('5' stands for B; slot 1 writes it so)
//   bytes 30-31     crc16_compute of bytes 0-29, low byte first
//
// An older layout of slot 0 is marked by 'v' in byte 24: letter B, no check
// value, bytes 20-21 the two folded check bytes of the 66-byte key file,
// and the last two bytes of the stored value the crc16_compute of bytes
// 20-81 of the key-protection block, low byte first.
#pragma once

#include <cstdint>

#include "core/carrier/carrier_pages.h"
#include "core/carrier/context_carrier.h"
#include "core/cr_api.h"
#include "core/signkey/key_protection.h"

constexpr int KEY_SLOT_COUNT = 6;
constexpr int KEY_DIRECTORY_PAGE = 0;

struct CarrierKey {
  std::uint8_t private_key[PRIVATE_KEY_SIZE] = {};
  std::uint8_t id_field[KEY_ID_FIELD_SIZE] = {};
  int letter = 'B';
};

namespace core {

// Byte addresses of a slot's identifier and stored-value pages (slot 0..5).
int key_slot_id_page(int slot);
int key_slot_value_page(int slot);

// The directory page's CRC, written and checked.
void key_directory_seal(std::uint8_t page[32]);
bool key_directory_sealed(const std::uint8_t page[32]);

// The carrier's ROM identifier for storing into `slot`: its error; 31 for a
// family that cannot hold slots other than 0.
cr_result key_slot_rom_id(CarrierPages& carrier, int slot, std::uint8_t rom_id[8]);

// Writes the stored 64 bytes (stored value, identifier field) into `slot`
// with its check value and letter in the directory, and reads the three
// pages back. 31 when the directory cannot be read alike twice; 35 when a
// page is not written or does not read back. The directory may be left
// updated when the slot pages fail.
cr_result key_slot_write(CarrierPages& carrier, int slot, const std::uint8_t stored[STORED_KEY_SIZE],
                         std::uint32_t check, int letter);

// Loads the key of `slot`, up to 8 attempts (the last one's code): 30 no
// carrier, 31 identifier or page unreadable or an empty identifier, 35 a
// family that holds no slot but 0 (at once), 26 a wrong directory CRC,
// letter or check value. Without a master key the private key is the
// key-protection value under the carrier's ROM identifier; with one the
// stored bytes are XORed with it.
cr_result key_slot_load(Carrier& carrier, int slot, const std::uint8_t* master_key, CarrierKey* key,
                        std::uint8_t rom_id[8]);

// Makes the reserve key (slot 1) the key in use (slot 0) and empties slot 1
// (its pages filled with 0x55, its check value and letter zero). 31 for an
// unreadable carrier or a family without slot 1, 35 for a failed write.
cr_result key_slot_activate_reserve(CarrierPages& carrier, std::uint8_t rom_id[8]);

}  // namespace core
