// The main key and its S-box: the files "gk.db3" and "uz.db3" (records of
// XOR shares), the "test" main key, the copy kept on a tablet or token, and
// the generation of a new main key.
//
// Main-key record (gk.db3, at most 262 bytes): byte 0 type 0x20..0x2F (low
// nibble 0: protected by a password), byte 1 part count n (1..100), bytes
// 2-5 check value, then n parts of 32 bytes whose XOR is the stored key.
// S-box record (uz.db3, at most 518 bytes): byte 0 64, byte 1 part count n
// (1..100), bytes 2-5 reserved, then n parts of 64 bytes whose XOR is the
// packed S-box.
//
// Carrier layout (32-byte pages; base 128, or 0 for family 0x08): the base
// page holds its inverted CRC-16 at bytes 0-1 (low byte first), generator
// state at bytes 2-19, the S-box record's header at 20-25 and the main-key
// record's header at 26-31; base + 32 and base + 64 the packed S-box, base
// + 96 the stored key.
//
// Every function here works on what its caller gives it (a cipher context,
// paths, a carrier, a password); the library context keeps the state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/carrier/carrier_pages.h"
#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"

namespace core {

constexpr int MAIN_KEY_RECORD_MAX = 262;
constexpr int SBOX_RECORD_MAX = 518;
constexpr int MAIN_KEY_RECORD_SIZE = 262;  // what the library writes: 8 parts
constexpr int SBOX_RECORD_SIZE = 518;
constexpr int MAIN_KEY_PARTS = 8;
constexpr int MAIN_KEY_PARTS_MAX = 100;
constexpr int SBOX_CARRIER_RECORD_SIZE = 70;  // one part, as read from a carrier
constexpr std::uint8_t MAIN_KEY_TYPE_PROTECTED = 0x20;
constexpr std::uint8_t MAIN_KEY_TYPE_PLAIN = 0x21;

// The S-box record of the most recent successful main-key load of one
// context (the whole file record, the 70-byte record built from a carrier,
// or the "test" S-box); carrier writes take it. Size 0: none.
struct SboxCopy {
  std::uint8_t record[SBOX_RECORD_MAX] = {};
  int size = 0;
};

// Where the "test" main key comes from. It is a setting of the
// installation: the values "test_gk_file" and "test_uz_file" of the machine
// key SOFTWARE\Korvane\Quillmark50 (32-bit view) may name the two
// records' files; without them the cipher engine's built-in records serve.
struct MainKeySettings {
  const std::uint8_t* test_key_record;
  std::size_t test_key_record_size;
  const std::uint8_t* test_sbox_record;
  std::size_t test_sbox_record_size;
};

// The setting as read now (the records are copied into `storage`): false,
// with the built-in records, when the values are absent; false, with no
// records at all (sizes 0, so the test key does not load), when they are
// given but a file cannot be read.
struct MainKeySettingsStorage {
  std::uint8_t key[MAIN_KEY_RECORD_MAX] = {};
  std::uint8_t sbox[SBOX_RECORD_MAX] = {};
};
bool main_key_settings_from_registry(MainKeySettings& settings, MainKeySettingsStorage& storage);

// The setting, read once per process.
MainKeySettings main_key_default_settings();

// What a main-key load is given.
struct MainKeySource {
  const wchar_t* gk_path = nullptr;  // null: not given
  const wchar_t* uz_path = nullptr;
  const char* password = nullptr;    // null or "": none
  CarrierPages* carrier = nullptr;   // the context's carrier, when it may serve
};

// Keys `ctx` with the main key and S-box:
//  - both paths "test" (exactly; "Test" is a file name): the test main key,
//    no password; 20 + the key loading's code on failure;
//  - both paths given, either empty: nothing loaded, 0;
//  - both given: reads uz.db3 (22 unreadable) and gk.db3 (21 unreadable),
//    21 for a key part count of 0 or over 100, 22 for an S-box one, then
//    keys the cipher: 21 wrong type or short record, 22 short S-box record,
//    23 check value wrong, 24 password missing for a protected key or given
//    for a plain one;
//  - no paths, a carrier: the carrier's key (main_key_read_carrier's codes,
//    then the key loading's code + 20);
//  - no paths, no carrier: 29. One path only: 32.
// On success *loaded tells whether a key was loaded and, when one was,
// *sbox_copy becomes its S-box record. On failure the cipher context is
// wiped and *sbox_copy stays as it was.
cr_result main_key_load(gost_cipher_ctx* ctx, const MainKeySource& source, SboxCopy* sbox_copy, bool* loaded,
                        const MainKeySettings& settings = main_key_default_settings());

// The records themselves (as read from the files): the count checks and
// the keying of main_key_load, without the files.
cr_result main_key_load_records(gost_cipher_ctx* ctx, const std::uint8_t* key_record, int key_size,
                                const std::uint8_t* sbox_record, int sbox_size, const char* password,
                                SboxCopy* sbox_copy);

// A new main key under the S-box of `ctx` (a context keyed with a main
// key; the context itself is left as it was): a 262-byte record of type
// 0x21 without a password (null or ""), 0x20 with one, 8 parts. The
// generator's code when it cannot draw; 10001 when generation fails.
cr_result main_key_generate(const gost_cipher_ctx& ctx, const char* password,
                            std::uint8_t record[MAIN_KEY_RECORD_SIZE]);

// The same with the random bytes given: eight parts and the value R
// (9 x 32 bytes, in that order).
cr_result main_key_generate_from(const gost_cipher_ctx& ctx, const char* password,
                                 const std::uint8_t random[9 * 32], std::uint8_t record[MAIN_KEY_RECORD_SIZE]);

// Writes a key file (gk.db3, uz.db3): a new file beside `path`, created
// exclusively and owner-only, renamed over the old one, so a failed write
// leaves the old file as it was. 32 for an empty path or size, 47 when not
// written.
cr_result main_key_file_write(const std::wstring& path, const std::uint8_t* data, int size);

// Writes a main-key record and an S-box record to the carrier (base page
// headers, S-box, stored key), keeping the base page's generator bytes, and
// reads the pages back. The carrier's ROM identifier goes to `rom_id`.
// 32 for a record whose part count does not fit its size; the identifier's
// error; 35 for a family that cannot hold the main key, for pages not
// written or not read back equal; 31 when the base page cannot be read.
cr_result main_key_write_carrier(CarrierPages& carrier, const std::uint8_t* key_record, int key_size,
                                 const std::uint8_t* sbox_record, int sbox_size, std::uint8_t rom_id[8]);

// Reads the carrier's main key and S-box as fresh 8-part records (262 and
// 518 bytes; parts 0-6 drawn from the generator), which load to the same
// key and S-box as the carrier. 30 no carrier, 31 identifier or page
// unreadable or a family that holds no main key, 21 a main-key header whose
// type is not 0x20 or 0x21, 22 an S-box header not starting with 64, or
// the generator's code.
cr_result main_key_read_carrier(CarrierPages& carrier, std::uint8_t key_record[MAIN_KEY_RECORD_SIZE],
                                std::uint8_t sbox_record[SBOX_RECORD_SIZE], std::uint8_t rom_id[8]);

// The carrier's one-part records (38-byte key record, 70-byte S-box
// record), with the checks and codes of main_key_read_carrier.
cr_result main_key_read_carrier_parts(CarrierPages& carrier, std::uint8_t key_record[38],
                                      std::uint8_t sbox_record[SBOX_CARRIER_RECORD_SIZE], std::uint8_t rom_id[8]);

// The base page of the family's main-key pages: 128, 0 for 0x08, -1 for a
// family that cannot hold the main key.
int main_key_base_page(std::uint8_t family);

}  // namespace core
