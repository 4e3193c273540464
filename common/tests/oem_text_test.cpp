#include "common/oem_text.h"

#include <gtest/gtest.h>

#include "testing/test_vectors.h"

namespace {

// Each byte as Python's cp1251 and cp866 codecs say it must convert.
TEST(OemText, EveryByteAsPythonsCodecsConvertIt) {
  int checked = 0;
  for (const test_vector& v : read_test_vectors("oem_letters.txt")) {
    const std::string from(1, static_cast<char>(v.bytes("From").at(0)));
    const std::string to(1, static_cast<char>(v.bytes("To").at(0)));
    const std::string got = v.section == "to_oem" ? common::to_oem(from) : common::to_ansi(from);
    EXPECT_EQ(got, to) << v.section << " line " << v.line;
    ++checked;
  }
  EXPECT_EQ(checked, 512);
}

TEST(OemText, WholeTextsRoundTrip) {
  // "C:\Отчёт №1.txt" in 1251; '№' (0xB9) is no letter and stays.
  const std::string ansi = "C:\\\xCE\xF2\xF7\xB8\xF2 \xB9" "1.txt";
  const std::string oem = common::to_oem(ansi);
  EXPECT_EQ(oem, "C:\\\x8E\xE2\xE7\xF1\xE2 \xB9" "1.txt");
  EXPECT_EQ(common::to_ansi(oem), ansi);
  EXPECT_EQ(common::to_oem(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
