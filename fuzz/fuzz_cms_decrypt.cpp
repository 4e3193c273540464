// DecryptCms over any message bytes, with the core build of binding row A
// (the cr_ssl_ functions as stand-ins) holding the session key: the input
// as a message of its own, and as edits of a message EncryptCms made for
// that key, so that the recipient's fields and the content encryption are
// reached. A decryption that fails must leave the output as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdlib.h>
#include <string>
#include <vector>

#include "cms/cms_api.h"
#include "cms/binding/library_state.h"
#include "platform/library.h"
#include "testing/library_variants/ssl_core.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

testing_support::SslCore* core = nullptr;
std::vector<uint8_t> addressed;  // a message to the session key and another

void decrypt(const std::vector<uint8_t>& message) {
  core->reset();
  // A stand-in that deciphers in place, and fails on every other call.
  static int turn = 0;
  const std::vector<uint8_t> keystream = {0x5A, 0xC3, 0x11};
  core->set_output(zarn_ssl_decrypt_data, -1, zarn_ssl_buffer, keystream);
  core->set_answer(zarn_ssl_decrypt_data, -1, (turn++ & 1) != 0 ? 16 : 0);
  std::vector<uint8_t> copy = message;
  const uint32_t n = static_cast<uint32_t>(message.size());
  // Every eighth input asks for the size first.
  if (turn % 8 == 0) {
    uint32_t size = 0;
    if (DecryptCms(copy.data(), n, nullptr, &size) == 0) require(size <= n);
    copy = message;
  }
  std::vector<uint8_t> out(n + 1, 0xA5);
  uint32_t room = n + 1;
  const int result = DecryptCms(copy.data(), n, out.data(), &room);
  if (result != 0) {
    // Nothing written, save the length a short buffer is told.
    if (result != 49) require(room == n + 1);
    for (uint8_t byte : out) require(byte == 0xA5);
  } else {
    require(room <= n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  require(cms::library_startup());
  // The generator keeps its state in a folder of the run's own.
  static char folder[] = "/tmp/fuzz_cms_decrypt.XXXXXX";
  require(mkdtemp(folder) != nullptr);
  setenv("TMP", folder, 1);
  setenv("TEMP", folder, 1);
  // The random-number library the generator loads by its bare name.
  require(platform::load_library(ZARN_RANDOM_LIBRARY) != nullptr);
  setenv("ZARN_RANDOM_SCRIPT", "key 65 0;key 66 700;key 67 1500;key 68 2300;key 69 3000;key 70 4100;key 71 5000;"
         "key 72 5900;key 73 7000;key 74 8200;key 75 9100;key 76 9900;key 77 11000;key 78 12500;key 79 13000;"
         "key 80 14400;key 81 15000;key 82 16800;key 83 17000;key 84 18100;", 1);
  // Closed at exit; the build stays loaded.
  static testing_support::SslCore loaded(ZARN_ROW_A_CORE);
  core = &loaded;
  require(core->ok());
  core->seed_generator();
  uint8_t private_key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 1};
  const cr_handle key = core->load_key(private_key);
  require(key != 0);
  std::vector<uint8_t> keys = core->public_key(key);
  require(keys.size() == 64);
  keys.resize(128, 0x77);
  require(UseUser(core->module(), core->context(), key) == 0);
  const std::string content = "content of the fuzzed message";
  addressed.resize(4096);
  uint32_t size = static_cast<uint32_t>(addressed.size());
  require(EncryptCms(2, keys.data(), "AX", reinterpret_cast<const uint8_t*>(content.data()),
                     static_cast<uint32_t>(content.size()), addressed.data(), &size) == 0);
  addressed.resize(size);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size != 0) decrypt(std::vector<uint8_t>(data, data + size));
  // Each three bytes: a position in the addressed message and a value.
  std::vector<uint8_t> edited = addressed;
  for (size_t i = 0; i + 2 < size && i < 30; i += 3)
    edited[(static_cast<size_t>(data[i]) << 8 | data[i + 1]) % edited.size()] ^= data[i + 2];
  decrypt(edited);
  return 0;
}
