// The generator's stored state: the file "prnd.db3" and pages 128, 448 and
// 480 of a carrier, and seeding from them with the write-back.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/checksums.h"
#include "core/files/file_helpers.h"
#include "core/generator/generator.h"
#include "core/generator/generator_status.h"
#include "core/result_codes.h"
#include "platform/byte_order.h"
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

bool family_accepted(std::uint8_t family) {
  return family == 0x04 || family == 0x06 || family == 0x0A || family == 0x0C || family == 0x8C;
}

// CRC-16 of bytes 2-31 of page 128, kept low byte first in bytes 0-1.
bool shared_page_crc_ok(const std::uint8_t page[32]) {
  std::uint16_t crc = crc16_compute(page + 2, 30);
  return page[0] == (crc & 0xFF) && page[1] == (crc >> 8);
}

void set_shared_page_crc(std::uint8_t page[32]) {
  std::uint16_t crc = crc16_compute(page + 2, 30);
  page[0] = static_cast<std::uint8_t>(crc);
  page[1] = static_cast<std::uint8_t>(crc >> 8);
}

const int state_pages[3] = {GENERATOR_STATE_PAGE_SHARED, GENERATOR_STATE_PAGE_MIDDLE, GENERATOR_STATE_PAGE_LAST};

cr_result save_file(const std::wstring& path) {
  if (!path_acceptable(path)) return CR_ERR_PARAM;
  std::uint8_t record[GENERATOR_FILE_SIZE];
  std::memcpy(record, magic, 4);
  std::uint32_t check = 0;
  cr_result result = generator_state_export(record + 4, &check);
  platform::store_le32(record + 4 + GENERATOR_STATE_SIZE, check);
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
  std::uint8_t record[GENERATOR_FILE_SIZE + 1];
  int size = static_cast<int>(sizeof record);
  cr_result result = core::file_read_all(path, record, &size);
  if (result == CR_OK && size != static_cast<int>(GENERATOR_FILE_SIZE)) result = CR_ERR_READ_FILE;
  else if (result == CR_OK && std::memcmp(record, magic, 4) != 0) result = CR_ERR_NO_RANDOM;
  else if (result == CR_OK &&
           record_check_value(record + 4, GENERATOR_STATE_SIZE) != platform::load_le32(record + 4 + GENERATOR_STATE_SIZE))
    result = CR_ERR_CRC;
  if (result == CR_OK) result = generator_seed(record + 4, static_cast<int>(GENERATOR_STATE_SIZE));
  platform::secure_wipe(record, sizeof record);
  return result;
}

cr_result generator_state_save(const wchar_t* path, CarrierPages* carrier) {
  if (path == nullptr) return carrier != nullptr ? generator_state_write_carrier(*carrier, nullptr) : CR_ERR_PARAM;
  return save_file(path);
}

cr_result generator_state_write_carrier(CarrierPages& carrier, const std::uint8_t* expected_id) {
  std::uint8_t id[8];
  if (carrier.read_rom_id(id) != CR_OK) return CR_ERR_NO_TM;
  if (!family_accepted(id[0])) return CR_ERR_NOT_AVAILABLE;

  std::uint8_t shared[32];
  bool have_page = false;
  for (int attempt = 0; attempt < carrier_write_tries && !have_page; ++attempt) {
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
  if (result != CR_OK) return result;
  std::uint8_t pages[3][32];
  std::memcpy(pages[0], shared, 32);
  std::memcpy(pages[0] + 2, state, 8);
  platform::store_le32(pages[0] + 16, check);
  set_shared_page_crc(pages[0]);
  std::memcpy(pages[1], state + 8, 32);
  std::memcpy(pages[2], state + 40, 32);
  platform::secure_wipe(state, sizeof state);

  bool written = false;
  for (int attempt = 0; attempt < carrier_write_tries && !written; ++attempt) {
    written = true;
    for (int p = 0; p < 3 && written; ++p) written = carrier.write(state_pages[p], pages[p]) == CR_OK;
  }
  bool verified = false;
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

cr_result generator_state_read_carrier(CarrierPages& carrier, std::uint8_t id[8]) {
  std::uint8_t shared[32];
  cr_result problem = CR_ERR_READ_TM;
  bool have_page = false;
  for (int attempt = 0; attempt < carrier_read_tries && !have_page; ++attempt) {
    if (carrier.read_rom_id(id) != CR_OK) {
      problem = CR_ERR_READ_TM;
      continue;
    }
    if (!family_accepted(id[0])) return CR_ERR_NOT_AVAILABLE;
    if (carrier.read(GENERATOR_STATE_PAGE_SHARED, 32, shared) != CR_OK) problem = CR_ERR_READ_TM;
    else if (!shared_page_crc_ok(shared)) problem = CR_ERR_CRC;
    else have_page = true;
  }
  if (!have_page) return problem;

  std::uint8_t state[GENERATOR_STATE_SIZE];
  std::memcpy(state, shared + 2, 8);
  bool have_state = false;
  for (int attempt = 0; attempt < carrier_read_tries && !have_state; ++attempt) {
    if (carrier.read(GENERATOR_STATE_PAGE_MIDDLE, 32, state + 8) != CR_OK ||
        carrier.read(GENERATOR_STATE_PAGE_LAST, 32, state + 40) != CR_OK)
      problem = CR_ERR_READ_TM;
    else if (record_check_value(state, sizeof state) != platform::load_le32(shared + 16))
      problem = CR_ERR_CRC;
    else have_state = true;
  }
  cr_result result = have_state ? generator_seed(state, static_cast<int>(sizeof state)) : problem;
  platform::secure_wipe(state, sizeof state);
  platform::secure_wipe(shared, sizeof shared);
  return result;
}

cr_result generator_init_from_state(const wchar_t* path, bool allow_external, CarrierPages* carrier) {
  if (generator_ready() == CR_OK) return CR_OK;
  if (path == nullptr) {
    if (carrier == nullptr) return CR_ERR_PARAM;
    std::uint8_t id[8] = {};
    cr_result result = generator_state_read_carrier(*carrier, id);
    if (result == CR_OK) {
      result = generator_state_write_carrier(*carrier, id);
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
    result = save_file(file);
    if (result != CR_OK) core::generator_seeded().store(false);
    return result;
  }
  if (!allow_external) return result;
  result = generator_seed_external(nullptr);
  if (result != CR_OK) return result;
  return save_file(file);
}
