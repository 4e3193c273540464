// Blocks from the system's pages: zero-filled and writable to their last
// byte at every size, large-page sized ones included; none for 0 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/system_pages.h"

TEST(SystemPages, BlocksAreZeroFilledAndWholeAtEverySize) {
  EXPECT_EQ(platform::system_pages_allocate(0), nullptr);
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{4097}, (std::size_t{4} << 20),
                                 (std::size_t{5} << 20) + 3}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<std::uint8_t*>(platform::system_pages_allocate(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    EXPECT_TRUE(std::all_of(block, block + size, [](std::uint8_t b) { return b == 0; }));
    std::memset(block, 0xA5, size);
    EXPECT_EQ(block[size - 1], 0xA5);
    platform::system_pages_free(block, size);
  }
  platform::system_pages_free(nullptr, 0);
}
