/*
 * Seals a patterned page in both layouts, then checks where the word lies, what it covers and that
 * a single changed bit is noticed.
 */
#include "base/checked_page.h"

#include <gtest/gtest.h>

#include "base/checksums.h"

namespace {

TEST(CheckedPage, TheWordSitsLowByteFirstAtItsEndOfThePage) {
  struct Case {
    PageCheck where;
    int word;     // offset of the check word
    int covered;  // offset of the 30 covered bytes
  };
  for (const Case& c : {Case{PageCheck::at_end, 30, 0}, Case{PageCheck::at_start, 0, 2}}) {
    std::uint8_t page[32];
    // The values run from 1 to 218 without repeating, so a shifted range is unlikely to give the
    // same CRC.
    for (int i = 0; i < 32; ++i) page[i] = static_cast<std::uint8_t>(i * 7 + 1);
    checked_page_seal(page, c.where);
    const std::uint16_t crc = crc16_compute(page + c.covered, 30);
    EXPECT_EQ(page[c.word], crc & 0xFF);
    EXPECT_EQ(page[c.word + 1], crc >> 8);
    EXPECT_TRUE(checked_page_intact(page, c.where));
    EXPECT_FALSE(checked_page_intact(page, c.where == PageCheck::at_end ? PageCheck::at_start : PageCheck::at_end));
    // The first and last covered bytes and both bytes of the word; each flip is undone before the
    // next, so each is tested alone.
    for (int flipped : {c.covered, c.covered + 29, c.word, c.word + 1}) {
      page[flipped] ^= 0x01;
      EXPECT_FALSE(checked_page_intact(page, c.where)) << flipped;
      page[flipped] ^= 0x01;
    }
  }
}

}  // namespace
