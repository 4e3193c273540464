// An older crypto core: its cr_init takes three arguments and refuses a
// mode with bit 7 set. The library opens its contexts through that slot and
// tries such a mode again without the bit, as long as the core answers 32.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/session/crypto_context.h"
#include "cms/tests/cms_fixture.h"
#include "platform/library.h"

namespace {

using cms_test::CmsFixture;
using InitCalls = int (*)(int* out, int capacity);

std::vector<int> modes_tried(InitCalls calls) {
  int modes[16] = {};
  const int made = calls(modes, 16);
  return std::vector<int>(modes, modes + (made < 16 ? made : 16));
}

TEST_F(CmsFixture, OlderCoresThreeArgumentInitRetriedWithoutBit7) {
#ifndef THREE_ARG_INIT_CORE
  GTEST_SKIP() << "no build of the older core for this target";
#else
  CloseUser();  // the binding of earlier tests is forgotten
  platform::LibraryHandle older = platform::load_library(THREE_ARG_INIT_CORE);
  ASSERT_NE(older, nullptr);
  const auto calls = reinterpret_cast<InitCalls>(platform::library_symbol(older, "zarn_init_calls"));
  ASSERT_NE(calls, nullptr);
  ASSERT_EQ(InitTorvexFunctions(older, 0), 0);
  ASSERT_NE(cms::core().init3, nullptr);
  ASSERT_EQ(cms::core().init, nullptr);
  modes_tried(calls);

  struct Case {
    int mode;
    std::vector<int> tried;
    int result;
  };
  // 0x100 reaches the real core, which refuses mode 256 with 32 as well;
  // 5 and 0x85 end with the core's 32 and no context.
  const Case cases[] = {
      {0, {0}, 0},
      {0x80, {0x80, 0}, 0},
      {0x180, {0x180, 0x100, 0x80, 0}, 0},
      {5, {5}, 32},
      {0x85, {0x85, 5}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    int flags = -1;
    cr_handle context = 0;
    EXPECT_EQ(cms::init_crypto_context(c.mode, &flags, &context), c.result);
    EXPECT_EQ(modes_tried(calls), c.tried);
    EXPECT_EQ(context != 0, c.result == 0);
    if (context != 0) {
      EXPECT_EQ(cms::core().uninit(context), 0);
    }
  }

  // An export's temporary context goes through the same slot.
  const uint8_t data[3] = {'a', 'b', 'c'};
  uint8_t digest[32] = {};
  int length = 32;
  EXPECT_EQ(GetHashByBuffer(data, 3, digest, &length), 0);
  EXPECT_EQ(modes_tried(calls), std::vector<int>{0});
  uint8_t again[32] = {};
  CloseUser();
  EXPECT_EQ(GetHashByBuffer(data, 3, again, &length), 0);  // the suite's core, found again
  EXPECT_EQ(0, std::memcmp(digest, again, 32));
  EXPECT_TRUE(modes_tried(calls).empty());
#endif
}

}  // namespace
