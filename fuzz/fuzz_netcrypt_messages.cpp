// The message decoder over outside bytes, whole and in pieces of any size,
// with a fixed network key (subscriber 1 of network 5, count 3, under the
// built-in main key). The fuzzer's first byte chooses:
//  bit 0: the key compresses; bit 1: the rest is a message to decode as it
//  is, else data to encipher, damage at one place and decipher again (a
//  message left whole must give the data back);
// its second byte is the size of the decoder's pieces (0: the whole).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/netcrypt/message_buffers.h"
#include "core/netcrypt/message_decoder.h"
#include "core/netcrypt/message_keys.h"
#include "core/result_codes.h"
#include "testing/fixed_net_key.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

using FixedKey = testing_support::FixedNetKey;

class Collect final : public core::netcrypt::MessageSink {
 public:
  bool write(const std::uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

cr_result decode(FixedKey& key, const std::uint8_t* data, std::size_t size, std::size_t piece,
                 std::vector<std::uint8_t>* out) {
  auto decoder = std::make_unique<core::netcrypt::MessageDecoder>();
  decoder->start(key);
  Collect sink;
  if (piece == 0) piece = size == 0 ? 1 : size;
  for (std::size_t at = 0; at < size; at += piece) {
    const cr_result result = decoder->add(data + at, size - at < piece ? size - at : piece, sink);
    if (result != CR_OK) return result;
  }
  const cr_result result = decoder->finish(sink);
  if (result == CR_OK) *out = sink.bytes;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FixedKey* key = new FixedKey(1, {0x10, 0x11, 0x12, 0x13}, 0x77);
  require(key->loaded());
  if (size < 4) return 0;
  key->compress = (data[0] & 1) != 0;
  const bool raw = (data[0] & 2) != 0;
  const std::size_t piece = data[1];
  std::vector<std::uint8_t> out;
  if (raw) {
    decode(*key, data + 2, size - 2, piece, &out);
    return 0;
  }
  // Encipher the rest to subscriber 1 itself, damage it at one place (at
  // 0xFFFF: none), decipher.
  const std::size_t at = static_cast<std::size_t>(data[2] | data[3] << 8);
  const std::uint8_t* plain = data + 4;
  const std::int32_t length = static_cast<std::int32_t>(size - 4);
  std::vector<std::uint8_t> message(static_cast<std::size_t>(length) + 4096);
  std::int32_t message_size = static_cast<std::int32_t>(message.size());
  const cr_result encoded =
      core::netcrypt::encode_buffer(*key, 1, plain, length, message.data(), &message_size);
  require(encoded == CR_OK);
  message.resize(static_cast<std::size_t>(message_size));
  if (message.empty()) return 0;
  const bool damaged = at != 0xFFFF;
  if (damaged) message[at % message.size()] ^= static_cast<std::uint8_t>(1 + (at >> 8) % 255);
  const cr_result decoded = decode(*key, message.data(), message.size(), piece, &out);
  if (!damaged) require(decoded == CR_OK && out == std::vector<std::uint8_t>(plain, plain + length));
  return 0;
}
