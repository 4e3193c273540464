// Subscribers' packages from any bytes, installed under the tests' main
// key: byte 0 even takes the next 38 bytes as the key file, odd a key file
// that opens (R of core/netkey/tests/data/kl050005.key); the rest is the
// pair-key file. Nothing may crash or read outside the files, and an
// installed file that is written loads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/netkey/netkey_format.h"
#include "core/netkey/netkey_install.h"
#include "core/netkey/netkey_keys.h"
#include "core/netkey/netkey_object.h"
#include "fuzz/netkey_fuzz_support.h"

namespace {

const std::vector<std::uint8_t>& key_file() {
  static const std::vector<std::uint8_t> file = [] {
    std::uint8_t r[32];
    netkey_fuzz::stepped_key(r, 0x52, 23);
    std::uint8_t check[4];
    core::netkey::slot1_load(netkey_fuzz::engine(), r);
    core::netkey::zero_check_under_slot1(netkey_fuzz::engine(), check);
    core::netkey::clear_work_slots(netkey_fuzz::engine());
    return netkey_fuzz::key_file_bytes(0x0E, 1, check, r);
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  gost_cipher_ctx* engine = netkey_fuzz::engine();
  const std::string folder = netkey_fuzz::folder();
  std::size_t at = 1;
  if (data[0] & 1) {
    netkey_fuzz::put(folder + "k", key_file().data(), key_file().size());
  } else {
    const std::size_t length = size - 1 < 38 ? size - 1 : 38;
    netkey_fuzz::put(folder + "k", data + 1, length);
    at += length;
  }
  netkey_fuzz::put(folder + "p", data + at, size - at);
  std::filesystem::remove(folder + "i");
  if (core::netkey::package_install(engine, netkey_fuzz::wide(folder + "k"), netkey_fuzz::wide(folder + "p"),
                                    netkey_fuzz::wide(folder + "i")) == 0) {
    cr_netkey* key = new cr_netkey;
    const int loaded = core::netkey::installed_file_load(engine, netkey_fuzz::wide(folder + "i"), key);
    key->let_go();
    // Installing checks the entries only: the numbers may still keep the
    // file from loading.
    core::netkey::PackageHead head;
    core::netkey::package_head_read(data + at, size - at, &head);
    const bool numbers_load = head.count <= 200000 && head.subscriber != 0 && (head.subscriber == 1 || head.count == 1);
    if (numbers_load != (loaded == 0)) std::abort();
  }
  return 0;
}
