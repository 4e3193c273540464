// The carrier of a context as the core's services use it: CarrierPages over
// the operations of core/carrier/touch_memory.h, plus the presence test
// some callers retry.
#pragma once

#include "core/carrier/carrier_pages.h"
#include "core/carrier/carrier_settings.h"

namespace core {

class Carrier : public CarrierPages {
 public:
  // Whether the tablet (or token) is there now.
  virtual bool present() = 0;
};

class ContextCarrier final : public Carrier {
 public:
  explicit ContextCarrier(CarrierSettings settings) : settings_(settings) {}

  cr_result read_rom_id(std::uint8_t id[8]) override;
  cr_result read(int address, int count, std::uint8_t* out) override;
  cr_result write(int address, const std::uint8_t page[32]) override;
  bool present() override;

  const CarrierSettings& settings() const { return settings_; }

 private:
  CarrierSettings settings_;
};

}  // namespace core
