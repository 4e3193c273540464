/*
 * Creates, loads and stores the main key and the S-box of the cipher. Both travel as records: a
 * six-byte header, then parts whose XOR is the value. Loading takes test records, two files or a
 * carrier, and each way ends in main_key_load_records, which fills the context and keeps a copy of
 * the S-box record. A carrier holds the combined values in single parts, so writing one folds the
 * parts together and main_key_read_carrier draws new shares. Key material on the stack sits in
 * buffers that wipe themselves.
 */
#include "core/mainkey/main_key.h"

#include <cstring>
#include <memory>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/checked_page.h"
#include "core/carrier/context_carrier.h"
#include "core/files/file_helpers.h"
#include "core/generator/generator.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/result_codes.h"
#include "platform/file_system.h"
#include "platform/lock.h"
#include "platform/registry.h"
#include "platform/secure_wipe.h"

namespace core {
namespace {

constexpr int header_size = 6;
constexpr int key_size = static_cast<int>(GOST_CIPHER_KEY_SIZE);
constexpr int sbox_size = static_cast<int>(GOST_CIPHER_SBOX_SIZE);
constexpr int carrier_load_tries = 2;
constexpr int carrier_write_tries = 5;
constexpr int file_write_tries = 10;
constexpr unsigned file_write_delay_ms = 100;
constexpr int key_carrier_record_size = header_size + key_size;
// With the two six-byte headers behind it this fills the 32-byte page exactly: 20 + 6 + 6.
constexpr int base_sbox_header = 20;  // the base page's check word and generator bytes come first

// A wiped buffer on every way out.
template <std::size_t N>
struct Secret {
  // Starts as zeros; main_key_generate_from relies on this when it XORs the parts into k.
  std::uint8_t bytes[N] = {};
  ~Secret() { platform::secure_wipe(bytes, N); }
  std::uint8_t* data() { return bytes; }
};

// A cipher context on the heap (it holds two 16400-byte buffers), wiped
// before it goes.
struct CtxWipe {
  void operator()(gost_cipher_ctx* ctx) const {
    gost_cipher_wipe(ctx);
    delete ctx;
  }
};
using CtxPtr = std::unique_ptr<gost_cipher_ctx, CtxWipe>;

// An exact match with case: "Test" is taken as a file name.
bool is_test_path(const wchar_t* path) { return std::wcscmp(path, L"test") == 0; }

// The XOR of a record's parts, when the count fits the size.
bool xor_parts(const std::uint8_t* record, int size, int part_size, std::uint8_t* out) {
  // The header is read only because the call wants a place for it. A negative size is refused
  // before the cast would turn it into a huge one.
  gost_cipher_record_header header{};
  return size >= 0 && gost_cipher_record_value(record, static_cast<std::size_t>(size),
                                               static_cast<std::size_t>(part_size), &header, out);
}

// Whether a record's header names 1 to MAIN_KEY_PARTS_MAX parts.
bool part_count_usable(const std::uint8_t* record, int size) {
  // A null record or a size of 0 or less gives the reader no bytes, so the answer is false without
  // touching the pointer.
  ByteReader reader(record, record != nullptr && size > 0 ? static_cast<std::size_t>(size) : 0);
  std::uint8_t parts = 0;
  return reader.skip(1) && reader.get_u8(&parts) && parts >= 1 && parts <= MAIN_KEY_PARTS_MAX;
}

// The two headers of the base page (S-box record's, main-key record's).
void get_base_headers(const std::uint8_t page[32], const std::uint8_t** sbox_header,
                      const std::uint8_t** key_header) {
  // The pointers handed out lead into the page, bytes 20 to 25 and 26 to 31, so the page must
  // outlive their use.
  ByteReader reader(page, 32);
  reader.skip(base_sbox_header);
  reader.get_span(header_size, sbox_header);
  reader.get_span(header_size, key_header);
}

void put_base_headers(std::uint8_t page[32], const std::uint8_t* sbox_header, const std::uint8_t* key_header) {
  ByteWriter writer(page, 32);
  std::uint8_t* kept = nullptr;
  // Reserving steps over the first 20 bytes without writing them, which keeps the generator bytes.
  // The check word among them no longer fits afterwards, so the caller has to seal the page again.
  writer.reserve(base_sbox_header, &kept);
  writer.put_bytes(sbox_header, header_size);
  writer.put_bytes(key_header, header_size);
}

// A record's header with another part count: type, count, check value.
void put_header(ByteWriter& writer, const std::uint8_t* header, int parts) {
  // The check value belongs to the combined value and not to the parts, so it stays valid when the
  // same value is stored in another number of parts.
  ByteReader fields(header, header_size);
  std::uint8_t type = 0;
  const std::uint8_t* check = nullptr;
  fields.get_u8(&type);
  fields.skip(1);
  fields.get_span(4, &check);
  writer.put_u8(type);
  writer.put_u8(static_cast<std::uint8_t>(parts));
  writer.put_bytes(check, 4);
}

// Draws the shares of a carrier's value: parts 0-6 random, part 7 the XOR of
// those and the value.
cr_result shares_of(const std::uint8_t* header, const std::uint8_t* value, int part_size, std::uint8_t* record) {
  // With eight parts a key record takes 6 + 8 * 32 = 262 bytes and an S-box record 6 + 8 * 64 =
  // 518; the caller's buffer must have that room.
  ByteWriter writer(record, static_cast<std::size_t>(header_size + MAIN_KEY_PARTS * part_size));
  std::uint8_t* parts = nullptr;
  std::uint8_t* last = nullptr;
  put_header(writer, header, MAIN_KEY_PARTS);
  writer.reserve(static_cast<std::size_t>((MAIN_KEY_PARTS - 1) * part_size), &parts);
  writer.reserve(static_cast<std::size_t>(part_size), &last);
  cr_result result = generator_fill(parts, (MAIN_KEY_PARTS - 1) * part_size);
  // The header is already written at this point; main_key_read_carrier wipes such an unfinished
  // record.
  if (result != CR_OK) return result;
  // Starting from the value and folding in the other seven parts makes the XOR of all eight the
  // value again. For one byte: value 0x5A and random parts that XOR to 0x3C give 0x66, and 0x3C ^
  // 0x66 is 0x5A.
  std::memcpy(last, value, static_cast<std::size_t>(part_size));
  for (int p = 0; p < MAIN_KEY_PARTS - 1; ++p)
    for (int i = 0; i < part_size; ++i) last[i] ^= parts[p * part_size + i];
  return CR_OK;
}

}  // namespace

// Returns true only when both files named in the registry were read. False covers two cases that
// the settings tell apart: no names at all, which leaves the built-in records, and a failed read,
// which leaves sizes of 0.
bool main_key_settings_from_registry(MainKeySettings& settings, MainKeySettingsStorage& storage) {
  settings = {gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE, gost_cipher_builtin_sbox_record,
              GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE};
  const wchar_t* key = L"SOFTWARE\\Korvane\\Quillmark50";
  std::wstring gk_path, uz_path;
  // The 32-bit view is named so that 32-bit and 64-bit builds look at the same values.
  bool has_gk = platform::registry_read_string(platform::RegistryRoot::local_machine, key, L"test_gk_file", gk_path,
                                               platform::RegistryView::registry32);
  bool has_uz = platform::registry_read_string(platform::RegistryRoot::local_machine, key, L"test_uz_file", uz_path,
                                               platform::RegistryView::registry32);
  if (!has_gk && !has_uz) return false;
  // The sizes go in as the room in storage and come back as the bytes read.
  int key_size_read = MAIN_KEY_RECORD_MAX;
  int sbox_size_read = SBOX_RECORD_MAX;
  bool read = has_gk && has_uz && file_read_all(gk_path, storage.key, &key_size_read) == CR_OK &&
              file_read_all(uz_path, storage.sbox, &sbox_size_read) == CR_OK;
  // One missing name or one unreadable file sets both sizes to 0. Loading the test key then ends
  // with CR_ERR_READ_GK and does not quietly fall back to the built-in records.
  settings = {storage.key, read ? static_cast<std::size_t>(key_size_read) : 0, storage.sbox,
              read ? static_cast<std::size_t>(sbox_size_read) : 0};
  return read;
}

MainKeySettings main_key_default_settings() {
  static MainKeySettingsStorage storage;
  // Read once, at the first call; a registry change after that is not seen by the running process.
  // The storage is static too, because the settings may point into it.
  static const MainKeySettings settings = [] {
    MainKeySettings read;
    main_key_settings_from_registry(read, storage);
    return read;
  }();
  return settings;
}

// Gives the first address of the four 32-byte pages used on a carrier: 0 to 127, or 128 to 255
// when the family holds all slots. A family that fits neither gives -1, which callers must test
// before adding to it.
int main_key_base_page(std::uint8_t family) {
  if (family == 0x08) return 0;
  return family_holds_all_slots(family) ? 128 : -1;
}

// Loads both records into the context and, only when that worked, keeps the S-box record in
// sbox_copy. A failure leaves the earlier copy as it was.
cr_result main_key_load_records(gost_cipher_ctx* ctx, const std::uint8_t* key_record, int key_record_size,
                                const std::uint8_t* sbox_record, int sbox_record_size, const char* password,
                                SboxCopy* sbox_copy) {
  // The upper limit on the S-box size also bounds the copy into sbox_copy at the end.
  if (ctx == nullptr || sbox_copy == nullptr || key_record_size < 0 || sbox_record_size < 0 ||
      sbox_record_size > SBOX_RECORD_MAX) {
    if (ctx != nullptr) gost_cipher_wipe(ctx);
    return CR_ERR_PARAM;
  }
  cr_result result = CR_OK;
  // Looked at before loading so that the code names the record at fault. With both unusable the
  // key's code is given.
  if (!part_count_usable(key_record, key_record_size)) result = CR_ERR_READ_GK;
  else if (!part_count_usable(sbox_record, sbox_record_size)) result = CR_ERR_READ_UZ;
  if (result != CR_OK) {
    gost_cipher_wipe(ctx);
    return result;
  }
  int loaded = gost_cipher_load_key(ctx, key_record, static_cast<std::size_t>(key_record_size), sbox_record,
                                    static_cast<std::size_t>(sbox_record_size), password);
  if (loaded != GOST_CIPHER_OK) return CR_ERR_SELF_TEST + loaded;  // 21..24
  // The new record may be shorter than the old one, say 70 bytes from a carrier after 518 from a
  // file, so the whole buffer is wiped before the copy.
  platform::secure_wipe(sbox_copy->record, sizeof sbox_copy->record);
  std::memcpy(sbox_copy->record, sbox_record, static_cast<std::size_t>(sbox_record_size));
  sbox_copy->size = sbox_record_size;
  return CR_OK;
}

// Chooses the source by which paths are given: both for test records or files, neither for the
// carrier, a single one is an error. CR_OK alone does not mean a key is present; the caller has to
// look at *loaded.
cr_result main_key_load(gost_cipher_ctx* ctx, const MainKeySource& source, SboxCopy* sbox_copy, bool* loaded,
                        const MainKeySettings& settings) {
  if (ctx == nullptr || sbox_copy == nullptr || loaded == nullptr) return CR_ERR_PARAM;
  *loaded = false;
  cr_result result = CR_OK;
  if (source.gk_path != nullptr && source.uz_path != nullptr) {
    // Both paths must be "test"; if only one is, the two are opened as ordinary file names. The
    // test records are loaded without a password.
    if (is_test_path(source.gk_path) && is_test_path(source.uz_path)) {
      result = main_key_load_records(ctx, settings.test_key_record, static_cast<int>(settings.test_key_record_size),
                                     settings.test_sbox_record, static_cast<int>(settings.test_sbox_record_size),
                                     nullptr, sbox_copy);
    } else if (*source.gk_path == L'\0' || *source.uz_path == L'\0') {
      // An empty path asks for no key: the call succeeds, *loaded stays false and the context is
      // not touched.
      return CR_OK;
    } else {
      Secret<SBOX_RECORD_MAX> sbox;
      Secret<MAIN_KEY_RECORD_MAX> key;
      int sbox_read = SBOX_RECORD_MAX;
      int key_read = MAIN_KEY_RECORD_MAX;
      // The S-box file is read first, so when both files are missing the answer is CR_ERR_READ_UZ.
      if (file_read_all(source.uz_path, sbox.data(), &sbox_read) != CR_OK) result = CR_ERR_READ_UZ;
      else if (file_read_all(source.gk_path, key.data(), &key_read) != CR_OK) result = CR_ERR_READ_GK;
      else result = main_key_load_records(ctx, key.data(), key_read, sbox.data(), sbox_read, source.password, sbox_copy);
    }
  } else if (source.gk_path != nullptr || source.uz_path != nullptr) {
    result = CR_ERR_PARAM;
  } else if (source.carrier == nullptr) {
    result = CR_ERR_NO_TM_DRIVER;
  } else {
    Secret<key_carrier_record_size> key;
    Secret<SBOX_CARRIER_RECORD_SIZE> sbox;
    std::uint8_t rom_id[8];
    result = main_key_read_carrier_parts(*source.carrier, key.data(), sbox.data(), rom_id);
    if (result == CR_OK)
      result = main_key_load_records(ctx, key.data(), key_carrier_record_size, sbox.data(), SBOX_CARRIER_RECORD_SIZE,
                                     source.password, sbox_copy);
  }
  if (result != CR_OK) {
    // Also reached by failures that came before any loading, such as an unreadable file, so a key
    // the context held earlier does not outlive a failed load.
    gost_cipher_wipe(ctx);
    return result;
  }
  *loaded = true;
  return CR_OK;
}

// Builds a key record from 288 given bytes: eight blocks for the parts and a ninth, R. Part 0 is
// then replaced by R enciphered, and the key K is the XOR of the eight parts. The same input,
// context and password give the same record, as nothing random is drawn here.
cr_result main_key_generate_from(const gost_cipher_ctx& keyed, const char* password, const std::uint8_t random[9 * 32],
                                 std::uint8_t record[MAIN_KEY_RECORD_SIZE]) {
  if (random == nullptr || record == nullptr) return CR_ERR_PARAM;
  // The steps below load other keys into the context, so they work on a copy and the caller's
  // context keeps its own.
  CtxPtr ctx(new gost_cipher_ctx(keyed));
  Secret<MAIN_KEY_PARTS * 32> parts;
  Secret<32> r;
  Secret<32> k;
  Secret<32> buffer;
  std::memcpy(parts.data(), random, MAIN_KEY_PARTS * 32);
  std::memcpy(r.data(), random + MAIN_KEY_PARTS * 32, 32);

  bool zero = true;
  // A first block of zeros is taken as a sign that the random source gave nothing. The test has to
  // come before part 0 is overwritten below.
  for (int i = 0; i < 32; ++i) zero = zero && parts.bytes[i] == 0;
  if (zero) return CR_ERR_GEN_GK;

  // P0 = R enciphered under the zero key.
  bool done = false;
  // A failed operation starts the whole sequence again from R, up to eight times, because buffer
  // is both input and output of the operations.
  for (int attempt = 0; attempt < 8 && !done; ++attempt) {
    std::memset(buffer.data(), 0, 32);
    if (gost_cipher_op(ctx.get(), GOST_CIPHER_LOAD_1, buffer.data()) != GOST_CIPHER_OK) continue;
    std::memcpy(buffer.data(), r.data(), 32);
    if (gost_cipher_op(ctx.get(), GOST_CIPHER_LOAD_0, buffer.data()) != GOST_CIPHER_OK) continue;
    if (gost_cipher_op(ctx.get(), GOST_CIPHER_WRAP_0_WITH_1, buffer.data()) != GOST_CIPHER_OK) continue;
    std::memcpy(parts.data(), buffer.data(), 32);
    done = true;
  }
  if (!done) return CR_ERR_GEN_GK;

  // Runs after part 0 got its final content; with the old one, the parts in the record would not
  // XOR to k.
  for (int p = 0; p < MAIN_KEY_PARTS; ++p)
    for (int i = 0; i < 32; ++i) k.bytes[i] ^= parts.bytes[p * 32 + i];

  // The check value: the imitation value of 32 zero bytes under the key
  // that loading the record gives (K, or K deciphered under the password key).
  bool protect = password != nullptr && *password != '\0';
  std::uint8_t check[4] = {};
  done = false;
  for (int attempt = 0; attempt < 8 && !done; ++attempt) {
    std::memcpy(buffer.data(), k.data(), 32);
    if (protect) {
      // Declared inside the loop so that the password key is wiped at the end of each try, also
      // when a step fails.
      Secret<32> password_key;
      gost_cipher_password_key(password, password_key.data());
      if (gost_cipher_op(ctx.get(), GOST_CIPHER_LOAD_1, password_key.data()) != GOST_CIPHER_OK) continue;
      if (gost_cipher_op(ctx.get(), GOST_CIPHER_UNWRAP_0_WITH_1, buffer.data()) != GOST_CIPHER_OK) continue;
    } else if (gost_cipher_op(ctx.get(), GOST_CIPHER_LOAD_0, buffer.data()) != GOST_CIPHER_OK) {
      continue;
    }
    // Zeros take the place of the password key in this slot, while the other slot keeps the key to
    // be checked.
    std::memset(buffer.data(), 0, 32);
    if (gost_cipher_op(ctx.get(), GOST_CIPHER_LOAD_1, buffer.data()) != GOST_CIPHER_OK) continue;
    if (gost_cipher_op(ctx.get(), GOST_CIPHER_CHECK_1_WITH_0, buffer.data()) != GOST_CIPHER_OK) continue;
    std::memcpy(check, buffer.data(), 4);
    done = true;
  }
  if (!done) return CR_ERR_GEN_GK;

  // The record is written only now, so a failure above leaves the caller's buffer unchanged.
  ByteWriter writer(record, MAIN_KEY_RECORD_SIZE);
  writer.put_u8(protect ? MAIN_KEY_TYPE_PROTECTED : MAIN_KEY_TYPE_PLAIN);
  writer.put_u8(MAIN_KEY_PARTS);
  writer.put_bytes(check, 4);
  writer.put_bytes(parts.data(), MAIN_KEY_PARTS * 32);
  return CR_OK;
}

cr_result main_key_generate(const gost_cipher_ctx& ctx, const char* password,
                            std::uint8_t record[MAIN_KEY_RECORD_SIZE]) {
  Secret<9 * 32> random;
  cr_result result = generator_fill(random.data(), 9 * 32);
  if (result != CR_OK) return result;
  return main_key_generate_from(ctx, password, random.data(), record);
}

// Unlike a freshly installed key file, an existing file at this path is replaced. Whatever goes
// wrong while writing is reported as CR_ERR_WRITE_FILE.
cr_result main_key_file_write(const std::wstring& path, const std::uint8_t* data, int size) {
  if (path.empty() || data == nullptr || size <= 0) return CR_ERR_PARAM;
  bool written = file_write_beside(path, data, static_cast<std::size_t>(size), platform::Placing::replace,
                                   {file_write_tries, file_write_delay_ms}) == BesideWrite::ok;
  return written ? CR_OK : CR_ERR_WRITE_FILE;
}

cr_result main_key_write_carrier(CarrierPages& carrier, const std::uint8_t* key_record, int key_record_size,
                                 const std::uint8_t* sbox_record, int sbox_record_size, std::uint8_t rom_id[8]) {
  Secret<key_size> key;
  Secret<sbox_size> sbox;
  // Folds the parts of both records into single values first, so a malformed record is refused
  // before the carrier is touched.
  if (rom_id == nullptr || !xor_parts(key_record, key_record_size, key_size, key.data()) ||
      !xor_parts(sbox_record, sbox_record_size, sbox_size, sbox.data()))
    return CR_ERR_PARAM;

  cr_result result = carrier.read_rom_id(rom_id);
  if (result != CR_OK) return result;
  int base = main_key_base_page(rom_id[0]);
  if (base < 0) return CR_ERR_WRITE_TM;

  // The base page as it stands (its generator bytes stay), with new headers.
  Secret<32> page;
  // Reads again while the check word does not fit, five times at most, and then goes on with the
  // last page read. A carrier whose page was never sealed can thus be written. A failed read ends
  // the call at once.
  for (int read = 0; read < 5; ++read) {
    if (carrier.read(base, 32, page.data()) != CR_OK) return CR_ERR_READ_TM;
    if (checked_page_intact(page.data(), PageCheck::at_start)) break;
  }
  put_base_headers(page.data(), sbox_record, key_record);
  // The check word covers the new headers, so sealing comes after they are placed.
  checked_page_seal(page.data(), PageCheck::at_start);

  // The S-box takes two pages and the key the last one. With base 128 the addresses are 128, 160,
  // 192 and 224; main_key_read_carrier_parts expects this order.
  const std::uint8_t* pages[4] = {page.data(), sbox.data(), sbox.data() + 32, key.data()};
  const int addresses[4] = {base, base + 32, base + 64, base + 96};
  bool written = false;
  // When one page fails the next try starts again with the base page, so success means that the
  // four were written in one pass.
  for (int attempt = 0; attempt < carrier_write_tries && !written; ++attempt) {
    written = true;
    for (int i = 0; i < 4 && written; ++i) written = carrier.write(addresses[i], pages[i]) == CR_OK;
  }
  if (!written) return CR_ERR_WRITE_TM;

  Secret<32> back;
  // Only the reading is repeated here, nothing is written again. One pass in which the four pages
  // match is enough.
  for (int attempt = 0; attempt < carrier_write_tries; ++attempt) {
    bool same = true;
    for (int i = 0; i < 4 && same; ++i) {
      // Filled with the complement of the first expected byte, so a read that reports success but
      // delivers nothing cannot match: for 0x3C the buffer holds 0xC3.
      std::memset(back.data(), ~pages[i][0], 32);
      same = carrier.read(addresses[i], 32, back.data()) == CR_OK && std::memcmp(back.data(), pages[i], 32) == 0;
    }
    if (same) return CR_OK;
  }
  return CR_ERR_WRITE_TM;
}

cr_result main_key_read_carrier_parts(CarrierPages& carrier, std::uint8_t key_record[38],
                                      std::uint8_t sbox_record[SBOX_CARRIER_RECORD_SIZE], std::uint8_t rom_id[8]) {
  if (key_record == nullptr || sbox_record == nullptr || rom_id == nullptr) return CR_ERR_PARAM;
  // Pages that are not a Carrier cannot be asked for presence; for them the test is left out.
  Carrier* with_presence = dynamic_cast<Carrier*>(&carrier);
  cr_result result = CR_ERR_NO_TM;
  Secret<32> base_page;
  Secret<32> data[3];
  // Trouble in reaching the carrier uses up a try and leaves its code in result. An unsuitable
  // family or header returns at once, as reading again would not change it.
  for (int attempt = 0; attempt < carrier_load_tries; ++attempt) {
    if (with_presence != nullptr && !with_presence->present()) {
      result = CR_ERR_NO_TM;
      continue;
    }
    if (carrier.read_rom_id(rom_id) != CR_OK) {
      result = CR_ERR_READ_TM;
      continue;
    }
    int base = main_key_base_page(rom_id[0]);
    if (base < 0) return CR_ERR_READ_TM;
    if (carrier.read(base, 32, base_page.data()) != CR_OK) {
      result = CR_ERR_READ_TM;
      continue;
    }
    const std::uint8_t* sbox_header = nullptr;
    const std::uint8_t* key_header = nullptr;
    get_base_headers(base_page.data(), &sbox_header, &key_header);
    if (key_header[0] != MAIN_KEY_TYPE_PROTECTED && key_header[0] != MAIN_KEY_TYPE_PLAIN) return CR_ERR_READ_GK;
    // The first byte of the S-box header has to be the S-box size, 64.
    if (sbox_header[0] != sbox_size) return CR_ERR_READ_UZ;
    bool read = true;
    for (int i = 0; i < 3 && read; ++i) read = carrier.read(base + 32 * (i + 1), 32, data[i].data()) == CR_OK;
    if (!read) {
      result = CR_ERR_READ_TM;
      continue;
    }
    ByteWriter sbox_out(sbox_record, SBOX_CARRIER_RECORD_SIZE);
    // The header on the carrier was copied from the written record together with its part count,
    // perhaps 8, but the pages hold the combined value. The count is therefore set to 1, and
    // likewise for the key below.
    put_header(sbox_out, sbox_header, 1);
    sbox_out.put_bytes(data[0].data(), 32);
    sbox_out.put_bytes(data[1].data(), 32);
    ByteWriter key_out(key_record, key_carrier_record_size);
    put_header(key_out, key_header, 1);
    key_out.put_bytes(data[2].data(), 32);
    return CR_OK;
  }
  return result;
}

cr_result main_key_read_carrier(CarrierPages& carrier, std::uint8_t key_record[MAIN_KEY_RECORD_SIZE],
                                std::uint8_t sbox_record[SBOX_RECORD_SIZE], std::uint8_t rom_id[8]) {
  if (key_record == nullptr || sbox_record == nullptr) return CR_ERR_PARAM;
  Secret<key_carrier_record_size> key;
  Secret<SBOX_CARRIER_RECORD_SIZE> sbox;
  cr_result result = main_key_read_carrier_parts(carrier, key.data(), sbox.data(), rom_id);
  // The seven random parts are drawn anew each time, so two reads of one carrier give different
  // records with the same value and check value.
  if (result == CR_OK) result = shares_of(key.data(), key.data() + header_size, key_size, key_record);
  if (result == CR_OK) result = shares_of(sbox.data(), sbox.data() + header_size, sbox_size, sbox_record);
  if (result != CR_OK) {
    // Both records are wiped whichever step failed, so a finished key record is not left behind
    // when the S-box shares could not be drawn.
    platform::secure_wipe(key_record, MAIN_KEY_RECORD_SIZE);
    platform::secure_wipe(sbox_record, SBOX_RECORD_SIZE);
  }
  return result;
}

}  // namespace core
