// The settings program's base viewer reads key and certificate bases of
// any origin: listing one, looking a record up in it and showing what it
// found must neither crash nor read outside it. The first byte gives the
// length of the identifier looked up (folded into 0..40), the bytes after
// it the identifier; the rest is the base.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apps/settings/base_entry_text.h"
#include "apps/settings/key_base_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t length = data[0] % 41;
  if (size < 1 + length) return 0;
  const std::string identifier(reinterpret_cast<const char*>(data + 1), length);
  const std::uint8_t* base = data + 1 + length;
  const std::size_t base_size = size - 1 - length;

  const settings::BaseListing listing = settings::list_base(base, base_size);
  for (const settings::BaseEntry& entry : listing.entries)
    (void)settings::outside_validity(L"18.12.2026", entry.start, entry.end);
  for (const bool certificates : {false, true}) {
    settings::BaseRecord record;
    if (settings::find_base_record(base, base_size, identifier, certificates, record) != settings::record_found) continue;
    (void)settings::key_entry_text(record);
    (void)settings::certificate_entry_text(record);
    (void)settings::certificate_header(settings::certificate_fields(record), {18, 12, 2026});
  }
  return 0;
}
