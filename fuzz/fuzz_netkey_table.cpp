// Network key tables from any bytes: byte 0's low bit chooses extending a
// table file (to the new count byte 0 >> 1) or cutting a package from a
// table buffer (for subscriber (byte 0 >> 1) - 1, with a table-key file
// that opens). Nothing may crash or read outside the table; an extended
// table keeps its old entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/netkey/netkey_format.h"
#include "core/netkey/netkey_keys.h"
#include "core/netkey/netkey_package.h"
#include "core/netkey/netkey_table.h"
#include "fuzz/netkey_fuzz_support.h"

namespace {

// A table-key file under the engine's main key.
const std::vector<std::uint8_t>& table_key_file() {
  static const std::vector<std::uint8_t> file = [] {
    std::uint8_t w[32];
    netkey_fuzz::stepped_key(w, 0xC7, 29);
    std::uint8_t check[4];
    core::netkey::table_key_load(netkey_fuzz::engine(), w, check);
    core::netkey::clear_work_slots(netkey_fuzz::engine());
    return netkey_fuzz::key_file_bytes(1, 1, check, w);
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  gost_cipher_ctx* engine = netkey_fuzz::engine();
  std::vector<std::uint8_t> table(data + 1, data + size);
  if (data[0] & 1) {
    const std::string path = netkey_fuzz::folder() + "table";
    netkey_fuzz::put(path, table.data(), table.size());
    int old_count = -1;
    if (core::netkey::table_extend(netkey_fuzz::wide(path), "n", data[0] >> 1, &old_count) == 0) {
      std::ifstream in(path, std::ios::binary);
      const std::vector<std::uint8_t> extended((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t old_entries = (static_cast<std::size_t>(old_count) + 1) * 36;
      if (extended.size() < old_entries ||
          std::memcmp(extended.data() + extended.size() - (static_cast<std::size_t>(data[0] >> 1) + 1) * 36,
                      table.data() + table.size() - old_entries, old_entries) != 0)
        std::abort();
    }
    return 0;
  }
  core::netkey::TableHead head;
  core::netkey::table_head_read(table.data(), table.size(), &head);
  core::netkey::PackageRequest request;
  request.network = head.network;
  request.subscriber = (data[0] >> 1) - 1;
  request.table = table.data();
  request.table_length = static_cast<int>(table.size());
  request.table_key = table_key_file().data();
  request.table_key_length = static_cast<int>(table_key_file().size());
  request.key_path = netkey_fuzz::wide(netkey_fuzz::folder() + "p.key");
  request.pair_path = netkey_fuzz::wide(netkey_fuzz::folder() + "p.nkl");
  core::netkey::package_cut(engine, request);
  return 0;
}
