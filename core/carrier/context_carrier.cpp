#include "core/carrier/context_carrier.h"

#include "core/carrier/touch_memory.h"
#include "core/result_codes.h"

namespace core {

cr_result ContextCarrier::read_rom_id(std::uint8_t id[8]) {
  int length = 8;
  return tm_read_rom_id(settings_, id, &length);
}

cr_result ContextCarrier::read(int address, int count, std::uint8_t* out) {
  return tm_read_page(settings_, address, count, out);
}

cr_result ContextCarrier::write(int address, const std::uint8_t page[32]) {
  return tm_write_page(settings_, address, 32, page);
}

bool ContextCarrier::present() { return tm_present(settings_); }

}  // namespace core
