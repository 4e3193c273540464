// The generator's stored state: the file "prnd.db3" and pages 128, 448 and
// 480 of a carrier, and seeding from them with the write-back.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/checked_page.h"
#include "core/files/file_helpers.h"
#include "core/generator/generator.h"
#include "core/generator/generator_status.h"
#include "core/result_codes.h"
#include "platform/file_system.h"
#include "platform/lock.h"
#include "platform/secure_wipe.h"

namespace {

constexpr std::uint8_t magic[4] = {'p', 'r', 'n', 'd'};
constexpr int save_tries = 10;
constexpr unsigned save_delay_ms = 100;
constexpr int carrier_write_tries = 5;
constexpr int carrier_read_tries = 3;

bool path_acceptable(const std::wstring& path) { return !path.empty() && path.size() <= GENERATOR_STATE_PATH_MAX; }

// Tests the first byte of the ROM id; reading and writing a carrier both refuse other families
// with CR_ERR_NOT_AVAILABLE.
bool family_accepted(std::uint8_t family) {
  return family == 0x04 || family == 0x06 || family == 0x0A || family == 0x0C || family == 0x8C;
}

// The shared page (the main key's headers fill its last 12 bytes): check
// word (2), the state's first 8 bytes, 6 bytes left as they are, the
// state's check value (4).
constexpr std::size_t shared_state_head = 8;
constexpr std::size_t shared_kept = 6;

// The page must already hold the carrier's current content, because bytes 10 to 15 and 20 to 31
// are not written here. The state goes to bytes 2 to 9 and the check value to 16 to 19. The caller
// seals the page afterwards.
void put_shared_fields(std::uint8_t page[32], const std::uint8_t state[GENERATOR_STATE_SIZE], std::uint32_t check) {
  ByteWriter writer(page, 32);
  std::uint8_t* kept = nullptr;
  writer.reserve(2, &kept);  // the check word, sealed last
  writer.put_bytes(state, shared_state_head);
  writer.reserve(shared_kept, &kept);
  writer.put_u32_le(check);
}

void get_shared_fields(const std::uint8_t page[32], std::uint8_t state[GENERATOR_STATE_SIZE], std::uint32_t* check) {
  ByteReader reader(page, 32);
  reader.skip(2);
  reader.get_bytes(state, shared_state_head);
  reader.skip(shared_kept);
  reader.get_u32_le(check);
}

// In the order of the state's bytes: 0 to 7 in the shared page, 8 to 39 in the middle one, 40 to
// 71 in the last.
const int state_pages[3] = {GENERATOR_STATE_PAGE_SHARED, GENERATOR_STATE_PAGE_MIDDLE, GENERATOR_STATE_PAGE_LAST};

// The record is the magic, the state and its check value. The state is exported straight into its
// place in the record, so wiping the record removes the only copy made here. If the export fails,
// no file is written.
cr_result save_file(const std::wstring& path) {
  if (!path_acceptable(path)) return CR_ERR_PARAM;
  std::uint8_t record[GENERATOR_FILE_SIZE];
  ByteWriter writer(record, sizeof record);
  std::uint8_t* state = nullptr;
  std::uint32_t check = 0;
  writer.put_bytes(magic, sizeof magic);
  writer.reserve(GENERATOR_STATE_SIZE, &state);
  cr_result result = generator_state_export(state, &check);
  writer.put_u32_le(check);
  if (result == CR_OK &&
      core::file_write_beside(path, record, sizeof record, platform::Placing::replace,
                              {save_tries, save_delay_ms}) != core::BesideWrite::ok)
    result = CR_ERR_WRITE_FILE;
  platform::secure_wipe(record, sizeof record);
  return result;
}

bool pages_equal(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 32) == 0; }

}  // namespace

cr_result generator_state_read_file(const std::wstring& path) {
  if (!path_acceptable(path)) return CR_ERR_PARAM;
  // The read's tries wait for a file that another process holds open; a file
  // that is not there is not waited for (a library context with no state
  // file would otherwise pay the whole wait on every opening).
  if (!platform::path_exists(path)) return CR_ERR_OPEN_FILE;
  // The spare byte exposes a file that is one byte too long: the reader is then not empty after
  // the check value.
  std::uint8_t record[GENERATOR_FILE_SIZE + 1];
  int size = static_cast<int>(sizeof record);
  cr_result result = core::file_read_all(path, record, &size);
  // After a failed read the reader gets length 0, so size is not relied on.
  ByteReader reader(record, result == CR_OK ? static_cast<std::size_t>(size) : 0);
  const std::uint8_t* found_magic = nullptr;
  const std::uint8_t* state = nullptr;
  std::uint32_t check = 0;
  // The order matters: the later tests use pointers that only a successful length test has set. A
  // wrong length gives CR_ERR_READ_FILE, a wrong magic CR_ERR_NO_RANDOM and a wrong check value
  // CR_ERR_CRC.
  if (result == CR_OK && (!reader.get_span(sizeof magic, &found_magic) ||
                          !reader.get_span(GENERATOR_STATE_SIZE, &state) || !reader.get_u32_le(&check) ||
                          !reader.empty()))
    result = CR_ERR_READ_FILE;
  else if (result == CR_OK && std::memcmp(found_magic, magic, sizeof magic) != 0) result = CR_ERR_NO_RANDOM;
  else if (result == CR_OK && record_check_value(state, GENERATOR_STATE_SIZE) != check) result = CR_ERR_CRC;
  // state points into record, so the seeding has to come before the wipe.
  if (result == CR_OK) result = generator_seed(state, static_cast<int>(GENERATOR_STATE_SIZE));
  platform::secure_wipe(record, sizeof record);
  return result;
}

// A null path selects the carrier. An empty path is not a default here, as it is in
// generator_init_from_state; save_file refuses it with CR_ERR_PARAM.
cr_result generator_state_save(const wchar_t* path, CarrierPages* carrier) {
  if (path == nullptr) return carrier != nullptr ? generator_state_write_carrier(*carrier, nullptr) : CR_ERR_PARAM;
  return save_file(path);
}

// Works in four steps: read the shared page, export the state, write the three pages, read them
// back. A non-null expected_id ties the write to the carrier with that id; null accepts whichever
// carrier is present.
cr_result generator_state_write_carrier(CarrierPages& carrier, const std::uint8_t* expected_id) {
  std::uint8_t id[8];
  if (carrier.read_rom_id(id) != CR_OK) return CR_ERR_NO_TM;
  if (!family_accepted(id[0])) return CR_ERR_NOT_AVAILABLE;

  std::uint8_t shared[32];
  bool have_page = false;
  for (int attempt = 0; attempt < carrier_write_tries && !have_page; ++attempt) {
    // Repeated on every try, since the carrier may be exchanged between tries. A different id ends
    // the work at once, before anything is written.
    if (expected_id != nullptr) {
      if (carrier.read_rom_id(id) != CR_OK) return CR_ERR_NO_TM;
      if (std::memcmp(id, expected_id, 8) != 0) return CR_ERR_WRITE_TM;
    }
    // Two reads into differently filled buffers: a read that failed, or
    // wrote only part, cannot pass for the page.
    std::uint8_t second[32];
    std::memset(shared, 0xAA, sizeof shared);
    std::memset(second, 0x55, sizeof second);
    cr_result first_read = carrier.read(GENERATOR_STATE_PAGE_SHARED, 32, shared);
    cr_result second_read = carrier.read(GENERATOR_STATE_PAGE_SHARED, 32, second);
    have_page = first_read == CR_OK && second_read == CR_OK && pages_equal(shared, second);
  }
  if (!have_page) return CR_ERR_WRITE_TM;

  std::uint8_t state[GENERATOR_STATE_SIZE];
  std::uint32_t check = 0;
  cr_result result = generator_state_export(state, &check);
  // Nothing has been written yet, so a failed export leaves the carrier as it was.
  if (result != CR_OK) {
    platform::secure_wipe(state, sizeof state);
    return result;
  }
  std::uint8_t pages[3][32];
  std::memcpy(pages[0], shared, 32);
  put_shared_fields(pages[0], state, check);
  // Must follow put_shared_fields, because the check word has to match the finished page.
  checked_page_seal(pages[0], PageCheck::at_start);
  ByteReader rest(state + shared_state_head, GENERATOR_STATE_SIZE - shared_state_head);
  rest.get_bytes(pages[1], 32);
  rest.get_bytes(pages[2], 32);
  platform::secure_wipe(state, sizeof state);

  bool written = false;
  // A failed page restarts the round from the shared page. If writing breaks off between pages,
  // the carrier can hold parts of two states; the check value in the shared page lets
  // generator_state_read_carrier notice that.
  for (int attempt = 0; attempt < carrier_write_tries && !written; ++attempt) {
    written = true;
    for (int p = 0; p < 3 && written; ++p) written = carrier.write(state_pages[p], pages[p]) == CR_OK;
  }
  bool verified = false;
  // Only the reading is repeated here, not the writing. When no round of writes succeeded, the
  // loop is skipped and the result is CR_ERR_WRITE_TM.
  for (int attempt = 0; written && attempt < carrier_write_tries && !verified; ++attempt) {
    verified = true;
    for (int p = 0; p < 3 && verified; ++p) {
      std::uint8_t back[32];
      verified = carrier.read(state_pages[p], 32, back) == CR_OK && pages_equal(back, pages[p]);
      platform::secure_wipe(back, sizeof back);
    }
  }
  platform::secure_wipe(pages, sizeof pages);
  return verified ? CR_OK : CR_ERR_WRITE_TM;
}

// Also hands back the id of the carrier it read, which generator_init_from_state passes on as
// expected_id for the write-back. When all tries fail, the result is the reason of the latest one.
cr_result generator_state_read_carrier(CarrierPages& carrier, std::uint8_t id[8]) {
  std::uint8_t shared[32];
  cr_result problem = CR_ERR_READ_TM;
  bool have_page = false;
  for (int attempt = 0; attempt < carrier_read_tries && !have_page; ++attempt) {
    if (carrier.read_rom_id(id) != CR_OK) {
      problem = CR_ERR_READ_TM;
      continue;
    }
    // A refused family is final and is not tried again, unlike a failed read or a bad check word.
    if (!family_accepted(id[0])) return CR_ERR_NOT_AVAILABLE;
    if (carrier.read(GENERATOR_STATE_PAGE_SHARED, 32, shared) != CR_OK) problem = CR_ERR_READ_TM;
    else if (!checked_page_intact(shared, PageCheck::at_start)) problem = CR_ERR_CRC;
    else have_page = true;
  }
  if (!have_page) return problem;

  std::uint8_t state[GENERATOR_STATE_SIZE];
  std::uint32_t check = 0;
  get_shared_fields(shared, state, &check);
  bool have_state = false;
  for (int attempt = 0; attempt < carrier_read_tries && !have_state; ++attempt) {
    // The two pages carry no check word of their own, so they are judged together with the shared
    // page's 8 bytes by the state's check value. A mismatch reads both again, but not the shared
    // page.
    if (carrier.read(GENERATOR_STATE_PAGE_MIDDLE, 32, state + shared_state_head) != CR_OK ||
        carrier.read(GENERATOR_STATE_PAGE_LAST, 32, state + shared_state_head + 32) != CR_OK)
      problem = CR_ERR_READ_TM;
    else if (record_check_value(state, sizeof state) != check)
      problem = CR_ERR_CRC;
    else have_state = true;
  }
  cr_result result = have_state ? generator_seed(state, static_cast<int>(sizeof state)) : problem;
  platform::secure_wipe(state, sizeof state);
  platform::secure_wipe(shared, sizeof shared);
  return result;
}

// A null path means the carrier, an empty one "prnd.db3" in the temporary directory, any other the
// named file. A generator that is already ready returns at once, with no store read or written.
// With allow_external, any failure to seed from the store, not just a missing one, turns to the
// user, and the new state is then saved.
cr_result generator_init_from_state(const wchar_t* path, bool allow_external, CarrierPages* carrier) {
  if (generator_ready() == CR_OK) return CR_OK;
  if (path == nullptr) {
    if (carrier == nullptr) return CR_ERR_PARAM;
    std::uint8_t id[8] = {};
    cr_result result = generator_state_read_carrier(*carrier, id);
    if (result == CR_OK) {
      result = generator_state_write_carrier(*carrier, id);
      // Without the write-back the carrier may still hold the state just used, and a later start
      // could seed from it again. Clearing the flag keeps this seeding from counting as done.
      if (result != CR_OK) core::generator_seeded().store(false);
      return result;
    }
    if (!allow_external) return result;
    result = generator_seed_external(nullptr);
    if (result != CR_OK) return result;
    return generator_state_write_carrier(*carrier, nullptr);
  }

  std::wstring file = *path != L'\0' ? std::wstring(path) : core::temp_dir_get(L"prnd.db3", true);
  if (!path_acceptable(file)) return CR_ERR_PARAM;
  cr_result result = generator_state_read_file(file);
  if (result == CR_OK) {
    // The file is replaced right after seeding from it, under the same rule as for the carrier: if
    // saving fails, the seeded flag is cleared and the error returned.
    result = save_file(file);
    if (result != CR_OK) core::generator_seeded().store(false);
    return result;
  }
  if (!allow_external) return result;
  result = generator_seed_external(nullptr);
  if (result != CR_OK) return result;
  return save_file(file);
}
