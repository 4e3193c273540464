#include "core/carrier/raw_pages.h"

#include <cstring>

#include "base/checked_page.h"
#include "core/carrier/carrier_settings.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core {

namespace {

// Where the 66-byte form's two check bytes stand in the directory page.
constexpr int directory_folded_check = 20;

// The pages of a key-slot form, in the order the record holds them.
struct Form {
  int size;
  int pages;
  int address[5];
};
constexpr Form form64{64, 2, {page_slot0_value, page_slot0_identifier}};
constexpr Form form66{66, 2, {page_slot0_value, page_slot0_identifier}};
constexpr Form form160{160, 5, {page_slot0_value, page_slot0_identifier, page_directory, page_slot1_value,
                                page_slot1_identifier}};

const Form* form_of(int size) {
  switch (size) {
    case 64: return &form64;
    case 66: return &form66;
    case 160: return &form160;
    default: return nullptr;
  }
}

// One try at every page of the form (and, for 66 bytes, directory bytes 20-21).
cr_result read_form_once(Carrier& carrier, const Form& form, std::uint8_t* out) {
  for (int i = 0; i < form.pages; ++i)
    if (carrier.read(form.address[i], 32, out + 32 * i) != CR_OK) return CR_ERR_READ_TM;
  if (form.size == 66 && carrier.read(page_directory + directory_folded_check, 2, out + 64) != CR_OK) return CR_ERR_READ_TM;
  return CR_OK;
}

cr_result read_form(Carrier& carrier, const Form& form, std::uint8_t* out) {
  for (int attempt = 0; attempt < raw_page_tries; ++attempt)
    if (read_form_once(carrier, form, out) == CR_OK) return CR_OK;
  return CR_ERR_READ_TM;
}

cr_result write_form_once(Carrier& carrier, const Form& form, const std::uint8_t* record) {
  for (int i = 0; i < form.pages; ++i)
    if (carrier.write(form.address[i], record + 32 * i) != CR_OK) return CR_ERR_WRITE_TM;
  if (form.size == 66) {
    std::uint8_t directory[32];
    if (carrier.read(page_directory, 32, directory) != CR_OK) return CR_ERR_WRITE_TM;
    std::memcpy(directory + directory_folded_check, record + 64, 2);
    checked_page_seal(directory, PageCheck::at_end);
    cr_result result = carrier.write(page_directory, directory);
    platform::secure_wipe(directory, sizeof directory);
    if (result != CR_OK) return CR_ERR_WRITE_TM;
  }
  return CR_OK;
}

// The identifier and, where asked, the family. `any_failure` is the code
// a failed read gives (read_tm and write_tm: 30), or 0 for the read's own.
cr_result check_carrier(Carrier& carrier, bool family_check, cr_result any_failure) {
  std::uint8_t rom[8];
  cr_result result = carrier.read_rom_id(rom);
  if (result != CR_OK) return any_failure != CR_OK ? any_failure : result;
  if (family_check && !family_holds_all_slots(rom[0])) return CR_ERR_READ_TM;
  return CR_OK;
}

}  // namespace

cr_result read_three_tm_page(Carrier& carrier, std::uint8_t* buffer) {
  if (buffer == nullptr) return CR_ERR_PARAM;
  std::memset(buffer, 0, 96);
  const int addresses[3] = {page_three, page_slot0_identifier, page_slot0_value};
  for (int i = 0; i < 3; ++i) {
    std::uint8_t page[32];
    cr_result result = carrier.read(addresses[i], 32, page);
    if (result == CR_OK) std::memcpy(buffer + 32 * i, page, 32);
    platform::secure_wipe(page, sizeof page);
    if (result == CR_OK) return CR_OK;
  }
  return CR_ERR_READ_TM;
}

cr_result get_tm_number(Carrier& carrier, std::uint8_t* buffer, int* length) {
  if (buffer == nullptr || length == nullptr) return CR_ERR_PARAM;
  if (*length < 8) {
    *length = 8;
    return CR_ERR_BUFFER;
  }
  std::uint8_t rom[8];
  cr_result result = carrier.read_rom_id(rom);
  if (result != CR_OK) {
    *length = 0;
    return result;
  }
  std::memcpy(buffer, rom, 8);
  *length = 8;
  return CR_OK;
}

cr_result read_tm(Carrier& carrier, std::uint8_t* buffer, int* size) {
  if (buffer == nullptr || size == nullptr) return CR_ERR_PARAM;
  if (*size < 32) {
    *size = 32;
    return CR_ERR_BUFFER;
  }
  if (cr_result result = check_carrier(carrier, true, CR_ERR_NO_TM)) return result;
  std::uint8_t page[32];
  cr_result result = CR_ERR_READ_TM;
  for (int attempt = 0; attempt < raw_page_tries && result != CR_OK; ++attempt)
    result = carrier.read(page_control_value, 32, page) == CR_OK ? CR_OK : CR_ERR_READ_TM;
  if (result == CR_OK && !checked_page_intact(page, PageCheck::at_end)) result = CR_ERR_CRC;
  if (result == CR_OK) {
    std::memcpy(buffer, page, 32);
    *size = 32;
  }
  platform::secure_wipe(page, sizeof page);
  return result;
}

cr_result write_tm(Carrier& carrier, std::uint8_t* data, int size) {
  if (data == nullptr || size != 32) return CR_ERR_PARAM;
  if (cr_result result = check_carrier(carrier, true, CR_ERR_NO_TM)) return result;
  checked_page_seal(data, PageCheck::at_end);
  bool written = false;
  for (int attempt = 0; attempt < raw_page_tries && !written; ++attempt)
    written = carrier.write(page_control_value, data) == CR_OK;
  if (!written) return CR_ERR_WRITE_TM;
  std::uint8_t page[32];
  cr_result result = CR_ERR_WRITE_TM;
  for (int attempt = 0; attempt < raw_page_tries && result != CR_OK; ++attempt) {
    if (carrier.read(page_control_value, 32, page) == CR_OK && std::memcmp(page, data, 32) == 0 &&
        checked_page_intact(page, PageCheck::at_end))
      result = CR_OK;
  }
  platform::secure_wipe(page, sizeof page);
  return result;
}

cr_result read_tmkey(Carrier& carrier, std::uint8_t* buffer, int* size) {
  if (buffer == nullptr || size == nullptr) return CR_ERR_PARAM;
  if (*size < 64) {
    *size = 64;
    return CR_ERR_BUFFER;
  }
  const Form* form = form_of(*size > 160 ? 160 : *size);
  if (form == nullptr) return CR_ERR_PARAM;
  if (cr_result result = check_carrier(carrier, form->size == 160, CR_OK)) return result;
  std::uint8_t record[160];
  cr_result result = read_form(carrier, *form, record);
  if (result == CR_OK) {
    std::memcpy(buffer, record, static_cast<std::size_t>(form->size));
    *size = form->size;
  }
  platform::secure_wipe(record, sizeof record);
  return result;
}

cr_result write_tmkey(Carrier& carrier, const std::uint8_t* record, int size) {
  if (record == nullptr) return CR_ERR_PARAM;
  const Form* form = form_of(size);
  if (form == nullptr) return CR_ERR_PARAM;
  if (cr_result result = check_carrier(carrier, form->size == 160, CR_OK)) return result;
  bool present = false;
  for (int attempt = 0; attempt < raw_page_tries && !present; ++attempt) present = carrier.present();
  if (!present) return CR_ERR_NO_TM;
  bool written = false;
  for (int attempt = 0; attempt < raw_page_tries && !written; ++attempt)
    written = write_form_once(carrier, *form, record) == CR_OK;
  if (!written) return CR_ERR_WRITE_TM;
  std::uint8_t back[160];
  cr_result result = read_form(carrier, *form, back) == CR_OK &&
                             std::memcmp(back, record, static_cast<std::size_t>(form->size)) == 0
                         ? CR_OK
                         : CR_ERR_WRITE_TM;
  platform::secure_wipe(back, sizeof back);
  return result;
}

}  // namespace core
