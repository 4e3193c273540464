#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/codepage.h"

TEST(File, OpensWidePathsWithRussianNames) {
  const std::wstring path = L"файл проверки.bin";
  std::FILE* out = platform::open_file(path, "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite("data", 1, 4, out), 4u);
  std::fclose(out);
  std::FILE* in = platform::open_file(path, "rb");
  ASSERT_NE(in, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 4u);
  std::fclose(in);
  EXPECT_STREQ(buffer, "data");
#ifdef _WIN32
  EXPECT_EQ(_wremove(path.c_str()), 0);
#else
  EXPECT_EQ(std::remove(platform::from_wide(path, platform::CodePage::utf8).c_str()), 0);
#endif
  EXPECT_EQ(platform::open_file(L"", "rb"), nullptr);
  EXPECT_EQ(platform::open_file(L"no such folder\\no such file", "rb"), nullptr);
}
