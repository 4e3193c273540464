// The workers of the raw page exports on simulated tablets and tokens.
#include "core/carrier/raw_pages.h"

#include <cstring>

#include "base/checksums.h"
#include "core/carrier/token.h"
#include "core/result_codes.h"
#include "testing/carrier_fixture.h"

namespace carrier_test {
namespace {

using core::ContextCarrier;

// Runs the raw page exports against a simulated tablet, a scripted in-memory carrier and a
// simulated token. The checks cover result codes, returned sizes, stored bytes and, through the
// log, the number of attempts. A fixture test starts with a family 0x0C tablet on reader 1, then
// plants pages or faults, calls an export and inspects what changed. Fault settings act on the
// calls that follow them and log counts build up until clear_log, so the order of steps inside a
// test matters.
std::vector<std::uint8_t> with_check_word(std::vector<std::uint8_t> page) {
  // The page arrives by value, so the caller's vector keeps its own bytes 30-31. It must hold at
  // least 32 bytes.
  std::uint16_t crc = crc16_compute(page.data(), 30);
  page[30] = static_cast<std::uint8_t>(crc);
  page[31] = static_cast<std::uint8_t>(crc >> 8);
  return page;
}

class RawPages : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    add_tablet("t", 0x0C);
    install_reader(1, "t");
  }
  // The number matches the reader installed in SetUp, and false selects a tablet rather than the
  // token. Tests that swap the tablet on reader 1 can therefore keep using this same value.
  ContextCarrier tablet{{1, false}};
};

TEST_F(RawPages, GetTmNumber) {
  std::uint8_t rom[8];
  // One byte too few: the call is refused and the needed size, 8, is written back.
  int length = 7;
  EXPECT_EQ(core::get_tm_number(tablet, rom, &length), CR_ERR_BUFFER);
  EXPECT_EQ(length, 8);
  length = 8;
  // The length is valid by now, so the null buffer alone causes the refusal.
  EXPECT_EQ(core::get_tm_number(tablet, nullptr, &length), CR_ERR_PARAM);
  EXPECT_EQ(core::get_tm_number(tablet, rom, nullptr), CR_ERR_PARAM);
  // A larger buffer is accepted, and the length shrinks from 20 to the 8 bytes delivered.
  length = 20;
  ASSERT_EQ(core::get_tm_number(tablet, rom, &length), CR_OK);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(rom, rom + 8)), hex(rom_of(0x0C, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66})));
  set_faults("t", "absent=1\n");
  // The length is set again before each failing call, so the 0 found afterwards was written by the
  // call. A missing tablet clears the length, whereas a short buffer reports the size needed.
  length = 8;
  EXPECT_EQ(core::get_tm_number(tablet, rom, &length), CR_ERR_NO_TM);
  EXPECT_EQ(length, 0);
  // No reader was installed under number 0, which gives a different code from an installed reader
  // without a tablet.
  ContextCarrier nothing{{0, false}};
  length = 8;
  EXPECT_EQ(core::get_tm_number(nothing, rom, &length), CR_ERR_NO_TM_DRIVER);
  EXPECT_EQ(length, 0);
}

TEST_F(RawPages, WriteTmThenReadTm) {
  std::vector<std::uint8_t> data = pattern(1);
  // Bytes 30-31 get a marker value first, which shows that write_tm overwrites them in the
  // caller's own buffer and not just on the tablet.
  data[30] = data[31] = 0xAA;
  ASSERT_EQ(core::write_tm(tablet, data.data(), 32), CR_OK);
  // The caller's bytes 30-31 now hold the CRC-16 of bytes 0-29, low byte first.
  EXPECT_EQ(hex(data), hex(with_check_word(pattern(1))));
  // The 32-byte export works on the page at address 256, that is page 8 of 32 bytes each.
  EXPECT_EQ(hex(page("t", 256)), hex(data));
  std::uint8_t out[40] = {};
  int size = 40;
  ASSERT_EQ(core::read_tm(tablet, out, &size), CR_OK);
  EXPECT_EQ(size, 32);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(out, out + 32)), hex(data));
  // A page whose CRC was altered reads as 26.
  std::vector<std::uint8_t> altered = data;
  // One bit of the stored check word is flipped while the 30 data bytes stay intact.
  altered[31] ^= 1;
  set_page("t", 256, altered);
  size = 32;
  EXPECT_EQ(core::read_tm(tablet, out, &size), CR_ERR_CRC);
  // Starting again from the good page leaves the check word right and the data wrong, so both
  // sides of the comparison are covered.
  altered = data;
  altered[5] ^= 0x80;
  set_page("t", 256, altered);
  EXPECT_EQ(core::read_tm(tablet, out, &size), CR_ERR_CRC);
}

TEST_F(RawPages, ReadTmAndWriteTmArguments) {
  std::uint8_t out[32];
  int size = 31;
  EXPECT_EQ(core::read_tm(tablet, out, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 32);
  // The refused call above has set size to 32, so only the null pointer is wrong here.
  EXPECT_EQ(core::read_tm(tablet, nullptr, &size), CR_ERR_PARAM);
  std::vector<std::uint8_t> data = pattern(2);
  EXPECT_EQ(core::write_tm(tablet, data.data(), 31), CR_ERR_PARAM);
  EXPECT_EQ(core::write_tm(tablet, data.data(), 33), CR_ERR_PARAM);
  EXPECT_EQ(core::write_tm(tablet, nullptr, 32), CR_ERR_PARAM);
  // None of the refused calls got as far as writing to the tablet.
  EXPECT_EQ(log_count("write"), 0);
}

TEST_F(RawPages, ReadTmRetriesThreeTimes) {
  std::vector<std::uint8_t> data = pattern(3);
  ASSERT_EQ(core::write_tm(tablet, data.data(), 32), CR_OK);
  std::uint8_t out[32];
  int size = 32;
  // Two reads fail and the third succeeds, which makes three log lines for address 256. The single
  // identifier line shows that a retry repeats the page read without identifying the tablet again.
  set_faults("t", "read_fail=2\n");
  clear_log();
  EXPECT_EQ(core::read_tm(tablet, out, &size), CR_OK);
  EXPECT_EQ(log_count("tm1 read 256"), 3);
  EXPECT_EQ(log_count("tm1 rom"), 1);
  // With three failures the tries are used up, and the error names the read rather than a missing
  // tablet.
  set_faults("t", "read_fail=3\n");
  clear_log();
  EXPECT_EQ(core::read_tm(tablet, out, &size), CR_ERR_READ_TM);
  EXPECT_EQ(log_count("tm1 read 256 fail"), 3);
  // The identifier is read once by the export (the tablet's own 11 tries inside).
  set_faults("t", "rom_fail=11\n");
  EXPECT_EQ(core::read_tm(tablet, out, &size), CR_ERR_NO_TM);
}

TEST_F(RawPages, WriteTmRetriesAndReadBack) {
  std::vector<std::uint8_t> data = pattern(4);
  // Two failed writes and one good one make three attempts. The read-back happens once, after the
  // write that succeeded.
  set_faults("t", "write_fail=2\n");
  clear_log();
  EXPECT_EQ(core::write_tm(tablet, data.data(), 32), CR_OK);
  EXPECT_EQ(log_count("tm1 write 256"), 3);
  EXPECT_EQ(log_count("tm1 read 256"), 1);
  // When no attempt succeeds there is nothing to compare, so no read-back is made.
  set_faults("t", "write_fail=3\n");
  clear_log();
  EXPECT_EQ(core::write_tm(tablet, data.data(), 32), CR_ERR_WRITE_TM);
  EXPECT_EQ(log_count("tm1 write 256 fail"), 3);
  EXPECT_EQ(log_count("tm1 read"), 0);
  // A bad read-back is read again, up to 3 times.
  set_faults("t", "bad_readback=2\n");
  clear_log();
  EXPECT_EQ(core::write_tm(tablet, data.data(), 32), CR_OK);
  // The reads themselves succeed and are logged as ok; it is their content that differs. Two bad
  // copies and one good one make three.
  EXPECT_EQ(log_count("tm1 read 256 ok"), 3);
  set_faults("t", "bad_readback=3\n");
  EXPECT_EQ(core::write_tm(tablet, data.data(), 32), CR_ERR_WRITE_TM);
  // A read-back that cannot be read at all is also reported as a write error, because the caller
  // asked for a write.
  set_faults("t", "read_fail=3\n");
  EXPECT_EQ(core::write_tm(tablet, data.data(), 32), CR_ERR_WRITE_TM);
}

TEST_F(RawPages, WriteTmToASwappedTablet) {
  // The tablet is swapped between the identifier read and the write: the
  // other tablet gets the page, and the read-back (of that tablet) agrees.
  add_tablet("other", 0x0C, {9, 9, 9, 9, 9, 9});
  set_faults("t", "swap_after=1\nswap_to=other\n");
  std::vector<std::uint8_t> data = pattern(5);
  EXPECT_EQ(core::write_tm(tablet, data.data(), 32), CR_OK);
  EXPECT_EQ(hex(page("other", 256)), hex(data));
  // The first tablet still has its initial zeros, so nothing reached it after the swap.
  EXPECT_EQ(hex(page("t", 256)), hex(std::vector<std::uint8_t>(32, 0)));
}

TEST_F(RawPages, Family08IsRefusedExceptBySixtyFourByteForms) {
  add_tablet("old", 0x08);
  install_reader(1, "old");
  std::vector<std::uint8_t> data = pattern(6);
  // The refusal uses the read error code even for writes. Family 0x08 fails for the 32-byte page
  // and the 160-byte form, but passes below for the 64-byte form in both directions and for the
  // 66-byte read.
  EXPECT_EQ(core::write_tm(tablet, data.data(), 32), CR_ERR_READ_TM);
  std::uint8_t out[160];
  int size = 32;
  EXPECT_EQ(core::read_tm(tablet, out, &size), CR_ERR_READ_TM);
  size = 160;
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_ERR_READ_TM);
  std::vector<std::uint8_t> record = pattern(7, 160);
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 160), CR_ERR_READ_TM);
  // This count has to come before the accepted 64-byte write below, which would add to it.
  EXPECT_EQ(log_count("write"), 0);
  size = 64;
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_OK);
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 64), CR_OK);
  size = 66;
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_OK);
  // Other families are refused too.
  add_tablet("odd", 0x01);
  // Installing another tablet on reader 1 replaces the previous one, so the fixture's carrier
  // value now reaches this one.
  install_reader(1, "odd");
  size = 32;
  EXPECT_EQ(core::read_tm(tablet, out, &size), CR_ERR_READ_TM);
  // Each round replaces both the tablet and the reader's content, and the streamed family number
  // tells which round failed.
  for (int family : {0x04, 0x06, 0x0A, 0x0C, 0x8C}) {
    add_tablet("f", static_cast<std::uint8_t>(family));
    install_reader(1, "f");
    EXPECT_EQ(core::write_tm(tablet, data.data(), 32), CR_OK) << family;
  }
}

TEST_F(RawPages, ReadTmkeySizes) {
  // Five different patterns reveal the order of the form: pages 96, 64, 0, 224 and 192 land at
  // offsets 0, 32, 64, 96 and 128. A swapped pair of pages would show up in the comparisons below.
  set_page("t", 96, pattern(1));
  set_page("t", 64, pattern(2));
  set_page("t", 0, with_check_word(pattern(3)));
  set_page("t", 224, pattern(4));
  set_page("t", 192, pattern(5));
  std::uint8_t out[200] = {};
  // Below 64 the buffer counts as too small and 64 is reported back. Sizes between the accepted
  // forms, such as 65 or 100, are parameter errors instead.
  int size = 63;
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 64);
  size = 65;
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_ERR_PARAM);
  size = 100;
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_ERR_PARAM);
  EXPECT_EQ(core::read_tmkey(tablet, nullptr, &size), CR_ERR_PARAM);

  size = 64;
  ASSERT_EQ(core::read_tmkey(tablet, out, &size), CR_OK);
  EXPECT_EQ(size, 64);
  EXPECT_EQ(std::memcmp(out, pattern(1).data(), 32), 0);
  EXPECT_EQ(std::memcmp(out + 32, pattern(2).data(), 32), 0);

  size = 66;
  ASSERT_EQ(core::read_tmkey(tablet, out, &size), CR_OK);
  EXPECT_EQ(size, 66);
  // The 66-byte form appends only bytes 20 and 21 of the page at address 0 to the two full pages.
  EXPECT_EQ(out[64], pattern(3)[20]);
  EXPECT_EQ(out[65], pattern(3)[21]);

  // Anything from 160 upwards is read as the 160-byte form, so 200 comes back as 160.
  size = 200;
  ASSERT_EQ(core::read_tmkey(tablet, out, &size), CR_OK);
  EXPECT_EQ(size, 160);
  EXPECT_EQ(std::memcmp(out, pattern(1).data(), 32), 0);
  EXPECT_EQ(std::memcmp(out + 32, pattern(2).data(), 32), 0);
  EXPECT_EQ(std::memcmp(out + 64, with_check_word(pattern(3)).data(), 32), 0);
  EXPECT_EQ(std::memcmp(out + 96, pattern(4).data(), 32), 0);
  EXPECT_EQ(std::memcmp(out + 128, pattern(5).data(), 32), 0);

  // Up to 3 tries at the whole form.
  set_faults("t", "read_fail=2\n");
  size = 160;
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_OK);
  set_faults("t", "read_fail=3\n");
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_ERR_READ_TM);
  // Failing identification gives the missing-tablet code, which keeps it apart from the page read
  // failures above.
  set_faults("t", "rom_fail=11\n");
  EXPECT_EQ(core::read_tmkey(tablet, out, &size), CR_ERR_NO_TM);
}

TEST_F(RawPages, WriteTmkeyForms) {
  std::vector<std::uint8_t> directory = with_check_word(pattern(8));
  set_page("t", 0, directory);
  std::vector<std::uint8_t> record = pattern(9, 160);

  // Writing takes exact sizes only: 200 is refused here although read_tmkey accepts it and trims
  // it.
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 65), CR_ERR_PARAM);
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 200), CR_ERR_PARAM);
  EXPECT_EQ(core::write_tmkey(tablet, nullptr, 64), CR_ERR_PARAM);

  ASSERT_EQ(core::write_tmkey(tablet, record.data(), 64), CR_OK);
  EXPECT_EQ(hex(page("t", 96)), hex(std::vector<std::uint8_t>(record.begin(), record.begin() + 32)));
  EXPECT_EQ(hex(page("t", 64)), hex(std::vector<std::uint8_t>(record.begin() + 32, record.begin() + 64)));
  // The 64-byte form leaves the directory page alone.
  EXPECT_EQ(hex(page("t", 0)), hex(directory));

  // 66 bytes: directory bytes 20-21 and the directory's CRC are rewritten.
  std::vector<std::uint8_t> record66 = pattern(10, 66);
  ASSERT_EQ(core::write_tmkey(tablet, record66.data(), 66), CR_OK);
  // The expected page starts from the old directory, so a call that disturbed bytes other than 20,
  // 21, 30 and 31 would fail the comparison.
  std::vector<std::uint8_t> expected = directory;
  expected[20] = record66[64];
  expected[21] = record66[65];
  expected = with_check_word(expected);
  EXPECT_EQ(hex(page("t", 0)), hex(expected));

  // 160 bytes: the directory page as given.
  ASSERT_EQ(core::write_tmkey(tablet, record.data(), 160), CR_OK);
  // Record bytes 64-95 are stored unchanged, with no check word calculated for them, unlike in the
  // 66-byte form.
  EXPECT_EQ(hex(page("t", 0)), hex(std::vector<std::uint8_t>(record.begin() + 64, record.begin() + 96)));
  EXPECT_EQ(hex(page("t", 224)), hex(std::vector<std::uint8_t>(record.begin() + 96, record.begin() + 128)));
  EXPECT_EQ(hex(page("t", 192)), hex(std::vector<std::uint8_t>(record.begin() + 128, record.end())));
  std::uint8_t back[160];
  int size = 160;
  ASSERT_EQ(core::read_tmkey(tablet, back, &size), CR_OK);
  EXPECT_EQ(std::memcmp(back, record.data(), 160), 0);
}

TEST_F(RawPages, WriteTmkeyFaults) {
  std::vector<std::uint8_t> record = pattern(11, 160);
  set_faults("t", "write_fail=2\n");
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 160), CR_OK);
  set_faults("t", "write_fail=3\n");
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 160), CR_ERR_WRITE_TM);
  // A bad read-back of the form: 35.
  set_faults("t", "bad_readback=1\n");
  // One bad read-back is enough to fail this form, whereas write_tm reads again after a mismatch.
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 64), CR_ERR_WRITE_TM);
  set_faults("t", "read_fail=3\n");
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 64), CR_ERR_WRITE_TM);
  set_faults("t", "rom_fail=11\n");
  EXPECT_EQ(core::write_tmkey(tablet, record.data(), 64), CR_ERR_NO_TM);
}

// A carrier whose presence answers are scripted.
class ScriptedCarrier final : public core::Carrier {
 public:
  int present_calls = 0;
  // How many presence calls, counted from the first, are answered with false.
  int absent_for = 0;
  int writes = 0;
  cr_result read_rom_id(std::uint8_t id[8]) override {
    // Family 0x0C is among those the exports accept, so the presence answers alone decide the
    // outcome.
    std::vector<std::uint8_t> rom = rom_of(0x0C, {1, 2, 3, 4, 5, 6});
    std::memcpy(id, rom.data(), 8);
    return CR_OK;
  }
  cr_result read(int address, int count, std::uint8_t* out) override {
    // Addresses are used as plain offsets, so address plus count must stay within the 1024 bytes
    // of memory.
    std::memcpy(out, memory + address, static_cast<std::size_t>(count));
    return CR_OK;
  }
  cr_result write(int address, const std::uint8_t page[32]) override {
    ++writes;
    std::memcpy(memory + address, page, 32);
    return CR_OK;
  }
  // The call is counted before the comparison: with absent_for at 2 the tests are 1 > 2, 2 > 2 and
  // 3 > 2, so the third answer is the first true one.
  bool present() override { return ++present_calls > absent_for; }
  std::uint8_t memory[1024] = {};
};

TEST(RawPagesPresence, WriteTmkeyTestsPresenceUpToThreeTimes) {
  std::vector<std::uint8_t> record = pattern(12, 64);
  ScriptedCarrier carrier;
  carrier.absent_for = 2;
  EXPECT_EQ(core::write_tmkey(carrier, record.data(), 64), CR_OK);
  EXPECT_EQ(carrier.present_calls, 3);
  ScriptedCarrier gone;
  gone.absent_for = 3;
  EXPECT_EQ(core::write_tmkey(gone, record.data(), 64), CR_ERR_NO_TM);
  EXPECT_EQ(gone.present_calls, 3);
  // Presence is settled before any page is written, so a missing carrier stays untouched.
  EXPECT_EQ(gone.writes, 0);
}

TEST_F(RawPages, ReadThreeTmPage) {
  set_page("t", 416, pattern(1));
  set_page("t", 64, pattern(2));
  set_page("t", 96, pattern(3));
  std::uint8_t out[96];
  // A non-zero fill shows that the zeros expected in the unused thirds are written by the call.
  std::memset(out, 0xCC, sizeof out);
  EXPECT_EQ(core::read_three_tm_page(tablet, nullptr), CR_ERR_PARAM);
  // The pages serve as alternatives: once the one at 416 is read, the other two thirds stay zero
  // even though their pages hold data.
  ASSERT_EQ(core::read_three_tm_page(tablet, out), CR_OK);
  EXPECT_EQ(std::memcmp(out, pattern(1).data(), 32), 0);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(out + 32, out + 96)), hex(std::vector<std::uint8_t>(64, 0)));
  // The first read fails: the second third is read, the others stay zero.
  set_faults("t", "read_fail=1\n");
  ASSERT_EQ(core::read_three_tm_page(tablet, out), CR_OK);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(out, out + 32)), hex(std::vector<std::uint8_t>(32, 0)));
  EXPECT_EQ(std::memcmp(out + 32, pattern(2).data(), 32), 0);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(out + 64, out + 96)), hex(std::vector<std::uint8_t>(32, 0)));
  set_faults("t", "read_fail=3\n");
  EXPECT_EQ(core::read_three_tm_page(tablet, out), CR_ERR_READ_TM);
  // The buffer still held the second third from the previous call, so this also shows that a
  // failing call clears it.
  EXPECT_EQ(hex(std::vector<std::uint8_t>(out, out + 96)), hex(std::vector<std::uint8_t>(96, 0)));
}

TEST_F(RawPages, OnTheTokenToo) {
  add_carrier_rom("tok", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  set_pcsc_readers("AMICON Token|tok\n");
  // The exports work on the token session that is already open, so opening comes before the first
  // of them.
  ASSERT_EQ(core::token_open(), CR_OK);
  ContextCarrier token{{0, true}};
  std::uint8_t rom[8];
  int length = 8;
  ASSERT_EQ(core::get_tm_number(token, rom, &length), CR_OK);
  // The identifier starts with 0x06 in place of the answer's first byte, 0x11, and that family is
  // accepted by the page exports below.
  EXPECT_EQ(rom[0], 0x06);
  std::vector<std::uint8_t> data = pattern(13);
  ASSERT_EQ(core::write_tm(token, data.data(), 32), CR_OK);
  std::uint8_t out[32];
  int size = 32;
  ASSERT_EQ(core::read_tm(token, out, &size), CR_OK);
  EXPECT_EQ(std::memcmp(out, data.data(), 32), 0);
  std::vector<std::uint8_t> record = pattern(14, 160);
  ASSERT_EQ(core::write_tmkey(token, record.data(), 160), CR_OK);
  std::uint8_t back[160];
  size = 160;
  ASSERT_EQ(core::read_tmkey(token, back, &size), CR_OK);
  EXPECT_EQ(std::memcmp(back, record.data(), 160), 0);
  // A token that stops answering: 31 for the read, 35 for the write's read-back.
  set_faults("tok", "status_fault=20\n");
  size = 32;
  EXPECT_EQ(core::read_tm(token, out, &size), CR_ERR_NO_TM);
}

}  // namespace
}  // namespace carrier_test
