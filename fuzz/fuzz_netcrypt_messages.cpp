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

#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/netcrypt/message_buffers.h"
#include "core/netcrypt/message_decoder.h"
#include "core/netcrypt/message_keys.h"
#include "core/result_codes.h"

namespace {

using core::netcrypt::ENTRY_SIZE;

void require(bool condition) {
  if (!condition) std::abort();
}

class FixedKey final : public core::netcrypt::NetKeyAccess {
 public:
  FixedKey() {
    require(gost_cipher_load_key(&main_, gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                                 gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE,
                                 nullptr) == GOST_CIPHER_OK);
    for (int i = 0; i <= 3; ++i) {
      gost_cipher_ctx ctx = main_;
      std::uint8_t key[32];
      std::memset(key, 0x10 + i, sizeof key);
      gost_cipher_op(&ctx, GOST_CIPHER_LOAD_0, key);
      gost_cipher_op(&ctx, GOST_CIPHER_WRAP_0_WITH_2, key);
      std::memcpy(entries_[i], key, 32);
      std::uint8_t check[4] = {};
      gost_cipher_op(&ctx, GOST_CIPHER_CHECK_0_WITH_2, check);
      std::memcpy(entries_[i] + 32, check, 4);
    }
  }
  bool compress = false;
  std::int32_t network() const override { return 5; }
  std::int32_t own_number() const override { return 1; }
  std::int32_t count() const override { return 3; }
  bool compressed() const override { return compress; }
  const gost_cipher_ctx& main_cipher() const override { return main_; }
  bool entry(std::int32_t index, std::uint8_t out[ENTRY_SIZE]) const override {
    if (index < 0 || index > 3) return false;
    std::memcpy(out, entries_[index], ENTRY_SIZE);
    return true;
  }
  cr_result random32(std::uint8_t out[32]) override {
    std::memset(out, 0x77, 32);
    return CR_OK;
  }
  bool pairwise() const override { return false; }
  void ukm(std::uint8_t out[32]) const override { std::memset(out, 0, 32); }
  std::int32_t uses() const override { return 0; }
  void set_uses(std::int32_t) override {}
  cr_result renew_ukm() override { return CR_ERR_NO_MEMORY; }
  cr_result adopt_ukm(const std::uint8_t*) override { return CR_ERR_FILE_KEY; }

 private:
  gost_cipher_ctx main_ = {};
  std::uint8_t entries_[4][ENTRY_SIZE] = {};
};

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
  static FixedKey* key = new FixedKey;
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
