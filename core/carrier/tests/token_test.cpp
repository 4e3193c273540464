// The USB token through simulated PC/SC readers and the simulated token driver.
#include "core/carrier/token.h"

#include <chrono>
#include <cstring>

#include "base/checksums.h"
#include "core/carrier/token_protocol.h"
#include "core/carrier/touch_memory.h"
#include "core/result_codes.h"
#include "platform/file_system.h"
#include "platform/pcsc.h"
#include "testing/carrier_fixture.h"

namespace carrier_test {
namespace {

// Follows the token from opening to closing over simulated PC/SC readers and the simulated driver.
// A test arranges carriers and readers, calls token_open, then goes through the token functions or
// the tm operations with the token flag set. The open session is shared by these calls, so pages
// and identifiers can be read only between a successful open and the close. Numbered faults are
// used up by the calls that meet them, which is why several tests count their calls exactly.
const std::vector<std::uint8_t> ident_1188 = bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});

class Token : public SimTest {
 protected:
  // A token whose identification answer is 11 22 ... 88, in an AMICON reader.
  void one_amicon_token() {
    // The carrier gets its name first, and the reader line then refers to it after the bar.
    add_carrier_rom("tok", ident_1188);
    set_pcsc_readers("AMICON Token 0|tok\n");
  }
};

TEST_F(Token, RomIdentifierFromTheIdentificationAnswer) {
  one_amicon_token();
  ASSERT_EQ(core::token_open(), CR_OK);
  EXPECT_EQ(core::token_mode(), 1);
  std::uint8_t rom[8];
  ASSERT_EQ(core::token_read_rom_id(rom), CR_OK);
  // The answer's first byte, 0x11, gives way to 0x06 and its last, 0x88, is dropped. The six bytes
  // between them are kept, and the CRC is calculated over the resulting seven.
  std::vector<std::uint8_t> expected = bytes({0x06, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
  expected.push_back(crc8_onewire(expected.data(), 7));
  EXPECT_EQ(hex(std::vector<std::uint8_t>(rom, rom + 8)), hex(expected));
  EXPECT_EQ(rom[7], crc8_onewire(rom, 7));
  // Through tm_read_rom_id with the token flag: one read, length 8.
  int length = 8;
  std::uint8_t again[8];
  EXPECT_EQ(core::tm_read_rom_id({0, true}, again, &length), CR_OK);
  EXPECT_EQ(std::memcmp(rom, again, 8), 0);
  // One identification command for each of the two reads, so the tm operation adds no retry of its
  // own.
  EXPECT_EQ(log_count("transmit DDA1"), 2);
}

TEST_F(Token, AmiconReaderIsChosenCaseAsWritten) {
  add_carrier_rom("first", bytes({0, 1, 1, 1, 1, 1, 1, 0}));
  add_carrier_rom("second", ident_1188);
  set_pcsc_readers("Generic Reader 0|first\nAMICON Token 1|second\n");
  ASSERT_EQ(core::token_open(), CR_OK);
  EXPECT_EQ(log_count("connect Generic"), 0);
  EXPECT_EQ(log_count("connect AMICON Token 1 ok"), 1);
  std::uint8_t rom[8];
  ASSERT_EQ(core::token_read_rom_id(rom), CR_OK);
  // The other card would give 1 here, so 0x22 proves which card answered.
  EXPECT_EQ(rom[1], 0x22);
  core::token_close();

  // A reader named in lower case is not the token's.
  set_pcsc_readers("amicon token 0|second\n");
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  EXPECT_FALSE(core::token_pcsc_found());
  EXPECT_EQ(log_count("connect amicon"), 0);
  core::token_close();

  // The first AMICON reader wins, even an empty one: its card is marked failed.
  set_pcsc_readers("AMICON A|\nAMICON B|second\n");
  // The search stops at the first matching name. A reader without a card makes the open fail
  // instead of passing on to the next one.
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  EXPECT_EQ(log_count("connect AMICON A fail"), 1);
  // A failed open leaves nothing open.
  EXPECT_FALSE(core::token_pcsc_found());
  // Three opens have led to three releases in all, so the extra token_close after a failed open
  // released nothing a second time.
  EXPECT_EQ(log_count("pcsc release ok"), 3);
  EXPECT_EQ(log_count("connect AMICON B"), 0);
}

TEST_F(Token, RefusedOpenCommandDisconnectsTheCard) {
  one_amicon_token();
  set_faults("tok", "status_fault=1\nstatus=6A82\n");
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  // The transmission itself succeeds; the refusal is in the status word, so the card is already
  // connected and has to be disconnected.
  EXPECT_EQ(log_count("transmit DD0B1E00 ok"), 1);
  EXPECT_EQ(log_count("disconnect AMICON Token 0 ok"), 1);
  // The single fault has been used up, and the earlier refusal does not prevent a new open.
  EXPECT_EQ(core::token_open(), CR_OK);
}

TEST_F(Token, NoReadersNoContextNoToken) {
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  set_pcsc_readers("\n");
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  one_amicon_token();
  // Each of these faults spoils one open, which is why the last open succeeds without any repair
  // step.
  set_pcsc_faults("establish_fail=1\n");
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  set_pcsc_faults("list_fail=1\n");
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  EXPECT_EQ(core::token_open(), CR_OK);
  EXPECT_TRUE(core::token_present());
}

TEST_F(Token, StatusWords) {
  one_amicon_token();
  ASSERT_EQ(core::token_open(), CR_OK);
  std::uint8_t answer[258];
  std::size_t received = sizeof answer;
  // 90 00: success.
  EXPECT_EQ(core::token_command(0xA1, 8, 0, nullptr, 0, answer, &received), 0);
  // Eight identification bytes plus the two status bytes.
  EXPECT_EQ(received, 10u);
  EXPECT_EQ(answer[8], 0x90);
  // 6A 82: fails with 0x82.
  set_faults("tok", "status_fault=1\nstatus=6A82\n");
  // The count holds the buffer's capacity going in and the answer's length coming out, so it has
  // to be reset before the next command.
  received = sizeof answer;
  EXPECT_EQ(core::token_command(0xA1, 8, 0, nullptr, 0, answer, &received), 0x82);
  EXPECT_EQ(received, 2u);
  // Four faults cover exactly the four calls below, one each, because each gives up at its first
  // refused command. The second token_present then finds the token answering again.
  set_faults("tok", "status_fault=4\nstatus=6A82\n");
  std::uint8_t rom[8];
  EXPECT_EQ(core::token_read_rom_id(rom), CR_ERR_READ_TM);
  std::uint8_t page[32];
  EXPECT_EQ(core::token_read_page(0, 32, page), CR_ERR_READ_TM);
  // On the token a refused page write gives the read error code, not the write one.
  EXPECT_EQ(core::token_write_page(0, page), CR_ERR_READ_TM);
  EXPECT_FALSE(core::token_present());
  EXPECT_TRUE(core::token_present());
}

TEST_F(Token, ReadAnswerMustBe34Bytes) {
  one_amicon_token();
  set_page("tok", 64, pattern(4));
  ASSERT_EQ(core::token_open(), CR_OK);
  std::uint8_t out[32];
  ASSERT_EQ(core::token_read_page(64, 32, out), CR_OK);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(out, out + 32)), hex(pattern(4)));
  // 33 bytes (one data byte short) and 35 bytes (one too many): 31.
  std::uint8_t answer[258];
  std::size_t received = sizeof answer;
  std::uint8_t page_number = 2;
  // Reading a page takes two commands: this one selects page 2, which is 64 / 32, and the next one
  // fetches its 32 bytes.
  ASSERT_EQ(core::token_command(0x0B, 0, 33, &page_number, 1, answer, &received), 0);
  set_faults("tok", "short_answer=1\n");
  received = sizeof answer;
  // The status word is still good, so the command counts as successful with 31 + 2 = 33 bytes.
  // Rejecting the wrong length is left to token_read_page.
  EXPECT_EQ(core::token_command(0x0A, 32, 0, nullptr, 0, answer, &received), 0);
  EXPECT_EQ(received, 33u);
  set_faults("tok", "short_answer=1\n");
  EXPECT_EQ(core::token_read_page(64, 32, out), CR_ERR_READ_TM);
  set_faults("tok", "long_answer=1\n");
  EXPECT_EQ(core::tm_read_page({0, true}, 64, 32, out), CR_ERR_READ_TM);
  // The long answer affected one call only, so repeating the same read succeeds.
  EXPECT_EQ(core::tm_read_page({0, true}, 64, 32, out), CR_OK);
  // The identification too: 10 bytes or 31.
  set_faults("tok", "long_answer=1\n");
  std::uint8_t rom[8];
  EXPECT_EQ(core::token_read_rom_id(rom), CR_ERR_READ_TM);
  EXPECT_EQ(core::token_read_page(64, 32, out), CR_OK);
}

TEST_F(Token, PagesThroughTmOperations) {
  one_amicon_token();
  ASSERT_EQ(core::token_open(), CR_OK);
  core::CarrierSettings carrier{0, true};
  for (int address : {0, 96, 256, 480, 736}) {
    // The pattern depends on the page number, so data landing on a wrong page would not match.
    std::vector<std::uint8_t> data = pattern(address / 32);
    ASSERT_EQ(core::tm_write_page(carrier, address, 32, data.data()), CR_OK);
    EXPECT_EQ(hex(page("tok", address)), hex(data));
    std::uint8_t out[32];
    ASSERT_EQ(core::tm_read_page(carrier, address, 32, out), CR_OK);
    EXPECT_EQ(hex(std::vector<std::uint8_t>(out, out + 32)), hex(data));
    std::uint8_t tail[4];
    // A read may start inside a page as long as it ends there too: offset 28 plus 4 bytes just
    // reaches the end.
    ASSERT_EQ(core::tm_read_page(carrier, address + 28, 4, tail), CR_OK);
    EXPECT_EQ(std::memcmp(tail, data.data() + 28, 4), 0);
  }
  std::uint8_t out[32];
  // Offset 31 plus 2 bytes would run into the next page, which is refused as a parameter error.
  EXPECT_EQ(core::tm_read_page(carrier, 31, 2, out), CR_ERR_PARAM);
  // One write fault and one read fault fail one call each, so the tm operations do not repeat a
  // refused command. The last read works again.
  set_faults("tok", "write_fail=1\nread_fail=1\n");
  std::vector<std::uint8_t> data = pattern(1);
  EXPECT_EQ(core::tm_write_page(carrier, 0, 32, data.data()), CR_ERR_READ_TM);
  EXPECT_EQ(core::tm_read_page(carrier, 0, 32, out), CR_ERR_READ_TM);
  EXPECT_EQ(core::tm_read_page(carrier, 0, 32, out), CR_OK);
}

TEST_F(Token, TransmitIsTriedFiveTimes250msApart) {
  one_amicon_token();
  ASSERT_EQ(core::token_open(), CR_OK);
  std::uint8_t rom[8];
  set_faults("tok", "transmit_fail=4\n");
  clear_log();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(core::token_read_rom_id(rom), CR_OK);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(log_count("transmit DDA10000 fail"), 4);
  EXPECT_EQ(log_count("transmit DDA10000 ok"), 1);
  // Five tries have four pauses between them, 1000 ms in total. The 20 ms allowance absorbs timer
  // inaccuracy, so 980 ms is enough.
  EXPECT_GE(elapsed.count(), 4 * 250 - 20);

  // The fifth failure uses up the last try, and the transport error itself becomes the returned
  // status.
  set_faults("tok", "transmit_fail=5\n");
  clear_log();
  std::uint8_t answer[258];
  std::size_t received = sizeof answer;
  // The low byte of SCARD_W_REMOVED_CARD.
  EXPECT_EQ(core::token_command(0xA1, 8, 0, nullptr, 0, answer, &received), 0x69);
  EXPECT_EQ(log_count("transmit DDA10000 fail"), 5);
}

TEST_F(Token, AbsentToken) {
  one_amicon_token();
  ASSERT_EQ(core::token_open(), CR_OK);
  EXPECT_TRUE(core::token_present());
  // Unlike the counted faults, absence lasts until it is cleared, so all the calls below meet it.
  set_faults("tok", "absent=1\n");
  EXPECT_FALSE(core::token_present());
  std::uint8_t out[32];
  EXPECT_EQ(core::tm_read_page({0, true}, 0, 32, out), CR_ERR_READ_TM);
  std::uint8_t rom[8];
  int length = 8;
  EXPECT_EQ(core::tm_read_rom_id({0, true}, rom, &length), CR_ERR_READ_TM);
  EXPECT_EQ(length, 0);
  set_faults("tok", "");
  // The token is usable again without a new open, so a temporary absence does not end the session.
  EXPECT_TRUE(core::token_present());
  core::token_close();
  // Absent when opened: the connection fails and so does the open command.
  set_faults("tok", "absent=1\n");
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
}

TEST_F(Token, ClosedTokenMustBeFoundAgain) {
  one_amicon_token();
  ASSERT_EQ(core::token_open(), CR_OK);
  core::token_close();
  std::uint8_t out[32];
  EXPECT_FALSE(core::token_present());
  // Page and identifier reads do not reopen a closed token by themselves; they fail until
  // token_open is called again.
  EXPECT_EQ(core::tm_read_page({0, true}, 0, 32, out), CR_ERR_READ_TM);
  std::uint8_t rom[8];
  EXPECT_EQ(core::token_read_rom_id(rom), CR_ERR_READ_TM);
  ASSERT_EQ(core::token_open(), CR_OK);
  EXPECT_EQ(core::tm_read_page({0, true}, 0, 32, out), CR_OK);
}

TEST_F(Token, DriverModeComesFirst) {
  // The three carriers have different serial bytes, so the identifier read later shows which one
  // was opened.
  add_carrier_rom("taken", bytes({0x11, 9, 9, 9, 9, 9, 9, 0}));
  add_carrier_rom("free", ident_1188);
  add_carrier_rom("pc", bytes({0, 7, 7, 7, 7, 7, 7, 0}));
  // The driver lists the taken token first, so opening has to skip it and settle on the free one.
  install_token_driver("taken taken\nfree\n");
  set_pcsc_readers("AMICON X|pc\n");
  ASSERT_EQ(core::token_open(), CR_OK);
  EXPECT_EQ(core::token_mode(), 0);
  EXPECT_EQ(log_count("kestdrv open ok"), 1);
  // A token found through the driver ends the search, and the PC/SC readers are not even listed.
  EXPECT_EQ(log_count("pcsc list"), 0);
  EXPECT_TRUE(core::token_present());
  // The ROM identifier from the serial recorded at opening.
  std::uint8_t rom[8];
  ASSERT_EQ(core::token_read_rom_id(rom), CR_OK);
  std::vector<std::uint8_t> expected = bytes({0x06, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
  expected.push_back(crc8_onewire(expected.data(), 7));
  EXPECT_EQ(hex(std::vector<std::uint8_t>(rom, rom + 8)), hex(expected));
  // Pages through the driver's send command.
  std::vector<std::uint8_t> data = pattern(7);
  ASSERT_EQ(core::tm_write_page({0, true}, 224, 32, data.data()), CR_OK);
  EXPECT_EQ(hex(page("free", 224)), hex(data));
  std::uint8_t out[32];
  ASSERT_EQ(core::tm_read_page({0, true}, 224, 32, out), CR_OK);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(out, out + 32)), hex(data));
  // A refused status word reaches the caller as the same read error in driver mode as over PC/SC.
  set_faults("free", "status_fault=1\nstatus=6A82\n");
  EXPECT_EQ(core::tm_read_page({0, true}, 224, 32, out), CR_ERR_READ_TM);
  core::token_close();
  EXPECT_EQ(log_count("kestdrv close ok"), 1);
}

TEST_F(Token, AllDriverTokensTakenFallsBackToPcsc) {
  add_carrier_rom("taken", bytes({0x11, 9, 9, 9, 9, 9, 9, 0}));
  add_carrier_rom("pc", ident_1188);
  install_token_driver("taken taken\n");
  set_pcsc_readers("AMICON X|pc\n");
  ASSERT_EQ(core::token_open(), CR_OK);
  // Mode 1 means PC/SC: a driver that is present but has no free token does not make the open
  // fail.
  EXPECT_EQ(core::token_mode(), 1);
}

TEST_F(Token, NoTokenDriverAndNoPcscUnderRealBackEnd) {
  // With no simulation the core asks the real PC/SC service; on these
  // machines (no pcscd here, Wine's stub WinSCard) it finds no token.
  platform::set_environment("ZARN_CARRIER_SIM", L"");
  EXPECT_EQ(core::token_open(), CR_ERR_NO_TM_DRIVER);
  // Presence is asked for after the failed open too, and has to answer false when there is no
  // session.
  EXPECT_FALSE(core::token_present());
}

}  // namespace
}  // namespace carrier_test
