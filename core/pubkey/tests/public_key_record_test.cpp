// Public-key records and objects: end dates, stamping and the integrity
// value, letterless records, and the public-key exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/api/key_handles.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"

namespace {

std::string date_text(const std::uint8_t* record) {
  return std::string(reinterpret_cast<const char*>(record + PKREC_END_DATE), 8);
}

class PublicKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    ASSERT_EQ(generator_init(), CR_OK);
    for (int i = 0; i < 32; ++i) {
      x_[i] = static_cast<std::uint8_t>(i + 1);
      y_[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    core::pubkey_record_make(record_, x_, y_, 1);
  }

  std::uint8_t x_[32];
  std::uint8_t y_[32];
  std::uint8_t record_[PUBLIC_KEY_RECORD_SIZE];
};

TEST(KeyEndDate, OneYearAndThreeMonthsCutToTheMonth) {
  struct Case {
    civil_date stamped;
    civil_date end;
  } cases[] = {
      {{31, 1, 2026}, {30, 4, 2027}},   // April has 30 days
      {{15, 11, 2026}, {15, 2, 2028}},  // past December: two years on
      {{30, 11, 2026}, {28, 2, 2028}},  // February: 28, also in leap years
      {{29, 11, 2027}, {28, 2, 2029}},
      {{31, 5, 2026}, {31, 8, 2027}},   // August has 31: nothing cut
      {{31, 3, 2026}, {30, 6, 2027}},
      {{30, 6, 2026}, {30, 9, 2027}},
      {{31, 8, 2026}, {30, 11, 2027}},
      {{1, 9, 2026}, {1, 12, 2027}},    // month 12 stays in the next year
      {{1, 10, 2026}, {1, 1, 2028}},
  };
  for (const Case& c : cases) {
    civil_date end = key_end_date(c.stamped);
    EXPECT_EQ(end.day, c.end.day) << c.stamped.day << "." << c.stamped.month;
    EXPECT_EQ(end.month, c.end.month) << c.stamped.day << "." << c.stamped.month;
    EXPECT_EQ(end.year, c.end.year) << c.stamped.day << "." << c.stamped.month;
  }
}

TEST_F(PublicKeys, StampedRecordLayout) {
  std::uint8_t record[PUBLIC_KEY_RECORD_SIZE];
  std::memcpy(record, record_, sizeof record);
  core::pubkey_record_stamp(record, 'C', {31, 1, 2026});
  EXPECT_EQ(std::memcmp(record + PKREC_X, x_, 32), 0);
  EXPECT_EQ(std::memcmp(record + PKREC_Y, y_, 32), 0);
  for (int i : {32, 63, 96, 239, 255}) EXPECT_EQ(record[i], 0) << i;
  EXPECT_EQ(date_text(record), "30042027");
  EXPECT_EQ(record[252], 0x76);
  EXPECT_EQ(record[253], 0x35);
  EXPECT_EQ(record[254], 'C');

  std::uint8_t zeroed[PUBLIC_KEY_RECORD_SIZE];
  std::memcpy(zeroed, record, sizeof zeroed);
  std::memset(zeroed + PKREC_CHECK, 0, 4);
  std::uint32_t check = record_check_value(zeroed, sizeof zeroed);
  EXPECT_NE(check, 0u);
  std::uint32_t stored = record[240] | record[241] << 8 | record[242] << 16 | std::uint32_t(record[243]) << 24;
  EXPECT_EQ(stored, check);
}

TEST_F(PublicKeys, ReadingChecksLetteredRecordsOnly) {
  int set = 0;
  ASSERT_EQ(core::pubkey_record_read(record_, core::letterless_record_set(), &set), CR_OK);
  EXPECT_EQ(set, 1);

  // Any changed bit of a lettered record: 40.
  for (int offset : {0, 31, 64, 95, 100, 240, 244, 252, 254}) {
    std::uint8_t damaged[PUBLIC_KEY_RECORD_SIZE];
    std::memcpy(damaged, record_, sizeof damaged);
    damaged[offset] ^= 0x01;
    if (offset == 254) damaged[offset] = 'B';
    EXPECT_EQ(core::pubkey_record_read(damaged, core::letterless_record_set(), &set), CR_ERR_LOAD_KEY) << offset;
  }

  // Letterless: no integrity value; the set of the last context, else B.
  std::uint8_t letterless[PUBLIC_KEY_RECORD_SIZE];
  std::memcpy(letterless, record_, sizeof letterless);
  letterless[PKREC_LETTER] = 0;
  letterless[0] ^= 0xFF;
  core::last_context().store(0);
  ASSERT_EQ(core::pubkey_record_read(letterless, core::letterless_record_set(), &set), CR_OK);
  EXPECT_EQ(set, 2);
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), CR_OK);
  ASSERT_EQ(cr_set_param(context, CR_PARAM_PARAMSET, 'Y'), CR_OK);
  ASSERT_EQ(core::pubkey_record_read(letterless, core::letterless_record_set(), &set), CR_OK);
  EXPECT_EQ(set, 5);
  cr_uninit(context);

  // A letter outside A, B, C, X, Y is read as B once the record is intact.
  std::uint8_t odd[PUBLIC_KEY_RECORD_SIZE];
  std::memcpy(odd, record_, sizeof odd);
  core::pubkey_record_stamp(odd, 'Q', core::today());
  ASSERT_EQ(core::pubkey_record_read(odd, core::letterless_record_set(), &set), CR_OK);
  EXPECT_EQ(set, 2);
}

TEST_F(PublicKeys, PutGetidGetinfoClose) {
  cr_handle key = 0;
  EXPECT_EQ(cr_pkey_put(nullptr, "id", &key), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkey_put(record_, nullptr, &key), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkey_put(record_, "id", nullptr), CR_ERR_PARAM);
  std::uint8_t damaged[PUBLIC_KEY_RECORD_SIZE];
  std::memcpy(damaged, record_, sizeof damaged);
  damaged[5] ^= 0x80;
  EXPECT_EQ(cr_pkey_put(damaged, "id", &key), CR_ERR_LOAD_KEY);
  EXPECT_EQ(key, 0);

  // The identifier is kept to 32 characters.
  const char long_id[] = "0123456789abcdefghijklmnopqrstuvWXYZ";
  ASSERT_EQ(cr_pkey_put(record_, long_id, &key), CR_OK);
  int tag = 0;
  ASSERT_EQ(cr_get_handle_type(key, &tag), CR_OK);
  EXPECT_EQ(static_cast<std::uint32_t>(tag), CR_HANDLE_PUBKEY);

  char id[64];
  int size = 32;
  EXPECT_EQ(cr_pkey_getid(key, id, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 33);
  ASSERT_EQ(cr_pkey_getid(key, id, &size), CR_OK);
  EXPECT_EQ(size, 32);
  EXPECT_EQ(std::string(id), std::string(long_id, 32));

  std::uint8_t record[300];
  int record_size = 255;
  size = 33;
  EXPECT_EQ(cr_pkey_getinfo(key, id, nullptr, nullptr, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkey_getinfo(key, nullptr, nullptr, record, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_pkey_getinfo(key, id, &size, record, &record_size), CR_ERR_BUFFER);
  EXPECT_EQ(record_size, 256);
  size = 32;
  EXPECT_EQ(cr_pkey_getinfo(key, id, &size, nullptr, nullptr), CR_ERR_BUFFER);
  EXPECT_EQ(size, 33);
  ASSERT_EQ(cr_pkey_getinfo(key, id, &size, record, &record_size), CR_OK);
  EXPECT_EQ(size, 32);
  EXPECT_EQ(record_size, 256);
  EXPECT_EQ(std::memcmp(record, record_, 256), 0);
  ASSERT_EQ(cr_pkey_getinfo(key, nullptr, nullptr, nullptr, nullptr), CR_OK);

  int letter = 0;
  ASSERT_EQ(cr_get_param(key, CR_PARAM_PARAMSET, &letter), CR_OK);
  EXPECT_EQ(letter, 'A');

  ASSERT_EQ(cr_pkey_close(key), CR_OK);
  EXPECT_EQ(cr_pkey_close(key), CR_ERR_HANDLE);
  EXPECT_EQ(cr_pkey_getid(key, id, &size), CR_ERR_HANDLE);

  // An empty identifier is kept, but cannot be asked for.
  ASSERT_EQ(cr_pkey_put(record_, "", &key), CR_OK);
  size = 64;
  EXPECT_EQ(cr_pkey_getid(key, id, &size), CR_ERR_LENGTH);
  EXPECT_EQ(cr_pkey_close(key), CR_OK);

  core::set_library_initialised_for_tests(false);
  EXPECT_EQ(cr_pkey_put(record_, "id", &key), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_pkey_getid(key, id, &size), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_pkey_getinfo(key, id, &size, nullptr, nullptr), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_pkey_close(key), CR_ERR_NOT_INIT);
  core::set_library_initialised_for_tests(true);
}

TEST_F(PublicKeys, SetParamRestampsTheRecord) {
  cr_handle key = 0;
  std::uint8_t old[PUBLIC_KEY_RECORD_SIZE];
  std::memcpy(old, record_, sizeof old);
  std::memcpy(old + PKREC_END_DATE, "01012020", 8);  // an old stamp, re-checked below
  core::pubkey_record_stamp(old, 'A', {1, 10, 2018});
  ASSERT_EQ(cr_pkey_put(old, "signer", &key), CR_OK);

  EXPECT_EQ(cr_set_param(key, CR_PARAM_PARAMSET, 'D'), CR_ERR_PARAM);
  EXPECT_EQ(cr_set_param(key, CR_PARAM_NOWAIT, 1), CR_ERR_PARAM);
  ASSERT_EQ(cr_set_param(key, CR_PARAM_PARAMSET, 'X'), CR_OK);
  int letter = 0;
  ASSERT_EQ(cr_get_param(key, CR_PARAM_PARAMSET, &letter), CR_OK);
  EXPECT_EQ(letter, 'X');

  std::uint8_t record[PUBLIC_KEY_RECORD_SIZE];
  int size = sizeof record;
  ASSERT_EQ(cr_pkey_getinfo(key, nullptr, nullptr, record, &size), CR_OK);
  EXPECT_EQ(record[PKREC_LETTER], 'X');
  civil_date end = key_end_date(core::today());
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02d%02d%04d", end.day, end.month, end.year);
  EXPECT_EQ(date_text(record), expected);
  EXPECT_EQ(std::memcmp(record, old, PKREC_CHECK), 0);  // the coordinates stay
  int set = 0;
  EXPECT_EQ(core::pubkey_record_read(record, core::letterless_record_set(), &set), CR_OK);
  EXPECT_EQ(set, 4);
  cr_pkey_close(key);
}

TEST_F(PublicKeys, PublicKeyOfAPrivateKeyIsStampedInItsSet) {
  std::uint8_t d[32] = {};
  d[0] = 1;  // 1·G = G: the record holds the base point of set A
  cr_handle key = 0;
  ASSERT_EQ(core::pubkey_from_private(d, 1, "owner", &key), CR_OK);
  std::uint8_t record[PUBLIC_KEY_RECORD_SIZE];
  int size = sizeof record;
  ASSERT_EQ(cr_pkey_getinfo(key, nullptr, nullptr, record, &size), CR_OK);
  // x_G of set A (RFC 4357), little-endian.
  EXPECT_EQ(record[0], 0x01);
  for (int i = 1; i < 32; ++i) EXPECT_EQ(record[i], 0) << i;
  EXPECT_EQ(record[PKREC_LETTER], 'A');
  int set = 0;
  EXPECT_EQ(core::pubkey_record_read(record, core::letterless_record_set(), &set), CR_OK);
  cr_pkey_close(key);

  // q + 1 of set A is 1 modulo q, as signing reduces it: the base point again.
  const char q_plus_one[] = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B894";
  std::uint8_t big[32];
  for (int i = 0; i < 32; ++i) big[31 - i] = static_cast<std::uint8_t>(std::stoi(std::string(q_plus_one + 2 * i, 2), nullptr, 16));
  ASSERT_EQ(core::pubkey_from_private(big, 1, "owner", &key), CR_OK);
  std::uint8_t reduced_record[PUBLIC_KEY_RECORD_SIZE];
  ASSERT_EQ(cr_pkey_getinfo(key, nullptr, nullptr, reduced_record, &size), CR_OK);
  EXPECT_EQ(std::memcmp(reduced_record, record, PKREC_CHECK), 0);
  cr_pkey_close(key);

  std::uint8_t zero[32] = {};
  EXPECT_NE(core::pubkey_from_private(zero, 1, "owner", &key), CR_OK);
  EXPECT_EQ(key, 0);
}

}  // namespace
