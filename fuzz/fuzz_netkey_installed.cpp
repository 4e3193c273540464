// Installed network key buffers from any bytes, loaded under the tests'
// main key: nothing may crash or read outside the buffer, and a buffer
// that loads gives a key with count + 1 entries of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/netkey/netkey_object.h"
#include "fuzz/netkey_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gost_cipher_ctx* engine = netkey_fuzz::engine();
  // A copy of exactly the buffer's length, so that a read past it is seen.
  std::vector<std::uint8_t> buffer(data, data + size);
  cr_netkey* key = new cr_netkey;
  if (core::netkey::installed_load(engine, buffer.data(), buffer.size(), key) == 0) {
    if (key->count < 1 || key->count > 200000 || key->subscriber == 0 ||
        key->entries.size() != (static_cast<std::size_t>(key->count) + 1) * 36)
      std::abort();
  }
  key->let_go();
  return 0;
}
