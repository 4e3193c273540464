// The token's command set as the simulated back end and the virtual token
// answer it: APDUs arrive from vpcd's socket (and the fault fields from
// files), so any bytes must give a bounded answer with a status word.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/device_sim.h"

namespace sim = platform::sim;

namespace {

std::string folder_path;

void remove_folder() {
  for (const char* name : {"/rom", "/pages", "/faults"}) unlink((folder_path + name).c_str());
  rmdir(folder_path.c_str());
}

std::wstring carrier_folder() {
  static std::wstring folder;
  if (folder.empty()) {
    char pattern[] = "/tmp/zarn-fuzz-token.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    folder_path = made;
    std::atexit(remove_folder);
    folder = std::wstring(folder_path.begin(), folder_path.end());
    sim::write_file(sim::join(folder, "rom"), "1122334455667788\n");
  }
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sim::parse_fields(text);
  std::vector<std::uint8_t> bytes;
  sim::parse_hex(text, bytes);
  if (bytes.size() > 8) __builtin_trap();

  // A session of APDUs: each one a length byte and its bytes.
  static sim::TokenCommands token(carrier_folder());
  token.reset();
  std::size_t at = 0;
  while (at < size) {
    std::size_t length = data[at++];
    if (length > size - at) length = size - at;
    std::vector<std::uint8_t> apdu(data + at, data + at + length);
    at += length;
    std::vector<std::uint8_t> answer = token.answer(apdu.data(), apdu.size());
    if (answer.size() < 2 || answer.size() > 258) __builtin_trap();
  }
  return 0;
}
