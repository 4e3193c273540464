// Entropy the seeding mixes in besides its seed: the operating system's
// generator, two machine values of the registry and the touch-memory reader.
#include <cstring>

#include "core/generator/generator.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "platform/secure_wipe.h"
#include "platform/system_random.h"


namespace {

constexpr std::size_t registry_bytes = 80;
// Counted in bytes, so at most 125000 UTF-16 units of the counter text are looked at.
constexpr std::size_t counter_read_max = 250000;

// The result points into storage instead of owning its bytes, so storage must outlive it and stay
// unchanged while it is used.
generator_registry_value read_value(const wchar_t* key, const wchar_t* name, platform::RegistryValue& storage) {
  generator_registry_value value;
  if (platform::registry_read(platform::RegistryRoot::local_machine, key, name, storage)) {
    value.present = true;
    value.type = storage.type;
    value.data = storage.data.data();
    value.size = storage.data.size();
  }
  return value;
}

}  // namespace

// The seed value wins when it is binary and fits in 80 bytes; a shorter one leaves the tail zero,
// and an empty one still counts as found. Otherwise the counter text is folded into the buffer.
// False means neither could be used, with the output all zero.
bool generator_registry_entropy_from(const generator_registry_value& seed, const generator_registry_value& counter,
                                std::uint8_t out[80]) {
  std::memset(out, 0, registry_bytes);
  if (seed.present && seed.type == platform::registry_binary && seed.size <= registry_bytes) {
    if (seed.size > 0) std::memcpy(out, seed.data, seed.size);
    return true;
  }
  if (!counter.present) return false;
  // The text is UTF-16LE as the registry keeps it: each digit character
  // adds its value to the next byte.
  std::size_t size = counter.size < counter_read_max ? counter.size : counter_read_max;
  std::size_t next = 0;
  // Stepping by whole units with i + 1 inside the bound drops an odd last byte instead of reading
  // past the end.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    unsigned unit = counter.data[i] | static_cast<unsigned>(counter.data[i + 1]) << 8;
    if (unit < L'0' || unit > L'9') continue;
    // Text "12 7" gives bytes 1, 2, 7, since the space is skipped without moving next. The 81st
    // digit is added to byte 0 again, and sums wrap at 256.
    out[next] = static_cast<std::uint8_t>(out[next] + (unit - L'0'));
    next = (next + 1) % registry_bytes;
  }
  return true;
}

bool generator_registry_entropy(std::uint8_t out[80]) {
  platform::RegistryValue seed_storage;
  platform::RegistryValue counter_storage;
  generator_registry_value seed = read_value(L"SOFTWARE\\Microsoft\\Cryptography\\RNG", L"Seed", seed_storage);
  generator_registry_value counter;
  // The same test as in generator_registry_entropy_from: the counter is read only when that
  // function will need it. Change both together, or a rejected seed could meet a counter that was
  // never read.
  if (!(seed.present && seed.type == platform::registry_binary && seed.size <= registry_bytes))
    counter = read_value(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\CurrentLanguage", L"Counter",
                         counter_storage);
  bool found = generator_registry_entropy_from(seed, counter, out);
  // Done last, because the seed's data pointer refers to this storage until the bytes are copied
  // out.
  if (!seed_storage.data.empty()) platform::secure_wipe(seed_storage.data.data(), seed_storage.data.size());
  return found;
}

bool generator_reader_entropy(std::uint8_t out[GENERATOR_STATE_SIZE]) {
  std::memset(out, 0, GENERATOR_STATE_SIZE);
  struct Driver {
    const char* name;
    bool read;
    std::uint32_t code;
  };
  static const Driver drivers[] = {
      {"\\\\.\\TMDEV0", false, 0x222024},
      {"\\\\.\\VHOLLETD", false, 0x9B00},
      {"\\\\.\\touchm0", true, 0x222AC0},
  };
  // The first driver that opens is the only one used. True therefore reports an opened device,
  // even if its calls failed and left zeros.
  for (const Driver& driver : drivers) {
    platform::DeviceOpenMode mode;
    mode.read = driver.read;
    platform::Device* device = nullptr;
    if (platform::device_open(driver.name, mode, &device) != platform::device_ok) continue;
    for (int call = 0; call < 9; ++call) {
      std::uint8_t answer[8] = {};
      if (platform::device_control(device, driver.code, nullptr, 0, answer, sizeof answer, nullptr) !=
          platform::device_ok)
        std::memset(answer, 0, sizeof answer);  // a failing call adds nothing
      // Nine answers of eight bytes land side by side at offsets 0 to 71; call 2 fills bytes 16 to
      // 23.
      for (int i = 0; i < 8; ++i) out[call * 8 + i] ^= answer[i];
    }
    platform::device_close(device);
    return true;
  }
  return false;
}

bool generator_system_entropy(std::uint8_t* out, std::size_t count) { return platform::system_random(out, count); }
