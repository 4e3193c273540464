// The stream (CFB with a running imitation value) against the engine's
// own data modes: the same cipher text as mode 1, the same plain text as
// mode 3, and the imitation register of mode 16 over the plain text, for
// every small number of blocks and a long run.
#include "core/gost/cipher/gost_cipher_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/gost/cipher/gost_cipher_builtin.h"

namespace {

using bytes = std::vector<std::uint8_t>;

TEST(GostCipherStream, AgreesWithTheDataModes) {
  gost_cipher_ctx ctx{};
  ASSERT_EQ(gost_cipher_load_key(&ctx, gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                                 gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, nullptr),
            GOST_CIPHER_OK);
  std::mt19937 rng(5);
  std::uint8_t key[32];
  for (auto& b : key) b = static_cast<std::uint8_t>(rng());
  gost_cipher_op(&ctx, GOST_CIPHER_LOAD_0, key);
  for (std::size_t blocks : {0, 1, 2, 3, 4, 5, 6, 7, 9, 1024, 2047}) {
    SCOPED_TRACE("blocks " + std::to_string(blocks));
    bytes synchro_and_plain(8 + 8 * blocks);
    for (auto& b : synchro_and_plain) b = static_cast<std::uint8_t>(rng());
    const bytes plain(synchro_and_plain.begin() + 8, synchro_and_plain.end());
    bytes expected(synchro_and_plain.size());
    ASSERT_EQ(gost_cipher_process_direct(&ctx, GOST_CIPHER_CFB_ENCRYPT, synchro_and_plain.data(), expected.data(),
                                         static_cast<std::int32_t>(synchro_and_plain.size())),
              GOST_CIPHER_OK);
    std::uint8_t mac[4] = {};
    if (blocks > 0) {
      ASSERT_EQ(gost_cipher_process_direct(&ctx, GOST_CIPHER_IMITO, plain.data(), mac,
                                           static_cast<std::int32_t>(plain.size())),
                GOST_CIPHER_OK);
    }
    const std::uint32_t mac_value = static_cast<std::uint32_t>(mac[0] | mac[1] << 8 | mac[2] << 16 | mac[3] << 24);

    gost_cipher_stream_regs regs{};
    gost_cipher_stream_set_synchro(&regs, synchro_and_plain.data());
    bytes cipher(8 * blocks);
    gost_cipher_stream_encrypt(&ctx, &regs, plain.data(), cipher.data(), blocks);
    EXPECT_TRUE(cipher == bytes(expected.begin() + 8, expected.end()));
    if (blocks > 0) {
      EXPECT_EQ(regs.mac[0], mac_value);
    }
    std::uint8_t last[8];
    gost_cipher_stream_get_synchro(&regs, last);
    EXPECT_TRUE(bytes(last, last + 8) == bytes(expected.end() - 8, expected.end()));

    // Deciphered in place, the same register and plain text.
    gost_cipher_stream_regs back{};
    gost_cipher_stream_set_synchro(&back, synchro_and_plain.data());
    gost_cipher_stream_decrypt(&ctx, &back, cipher.data(), cipher.data(), blocks);
    EXPECT_TRUE(cipher == plain);
    EXPECT_EQ(back.mac[0], regs.mac[0]);
    EXPECT_EQ(back.mac[1], regs.mac[1]);
    EXPECT_EQ(back.cfb[0], regs.cfb[0]);
    EXPECT_EQ(back.cfb[1], regs.cfb[1]);
  }
  gost_cipher_wipe(&ctx);
}

}  // namespace
