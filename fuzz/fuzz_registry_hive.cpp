// The registry-export parser on hostile bytes: it must stay in bounds and,
// whenever it accepts a text, write a text that parses to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/registry_hive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::RegistryHive hive;
  if (!hive.parse(data, size)) return 0;
  const std::vector<std::uint8_t> text = hive.serialize();
  platform::RegistryHive back;
  if (!back.parse(text.data(), text.size())) std::abort();
  for (const auto* key : hive.ordered_keys())
    for (const auto* value : key->ordered_values()) {
      const platform::RegistryValue* found = back.find(key->path, value->name);
      if (found == nullptr || found->type != value->value.type || found->data != value->value.data) std::abort();
    }
  if (back.serialize() != text) std::abort();
  return 0;
}
