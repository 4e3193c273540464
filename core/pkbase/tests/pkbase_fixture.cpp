/*
 * Builds base files byte by byte and runs each test inside a fresh context. The builders return
 * byte vectors that a test joins with append and hands to the library directly or through
 * write_file. SetUp points the temporary folder into the test's own folder before it creates the
 * context, and TearDown gives that context back. walk turns a whole pass over a base into a list
 * of strings that one expectation can compare.
 */
#include "core/pkbase/tests/pkbase_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "base/checksums.h"
#include "core/api/library_state.h"
#include "core/generator/generator.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "platform/file_system.h"

namespace pkbase_testing {

// The coordinates are byte ramps that wrap at 256, not computed curve points: seed 1 gives X 8, 9,
// 10 and Y 0x8D, 0x8E. The stamp uses today's date, so equal seeds give equal records when made on
// the same day.
Bytes record_for(int seed) {
  std::uint8_t x[32];
  std::uint8_t y[32];
  for (int i = 0; i < 32; ++i) {
    x[i] = static_cast<std::uint8_t>(seed * 7 + i + 1);
    y[i] = static_cast<std::uint8_t>(seed * 13 + 0x80 + i);
  }
  Bytes record(PUBLIC_KEY_RECORD_SIZE);
  core::pubkey_record_make(record.data(), x, y, 1);
  return record;
}

Bytes entry(int seed, const std::string& id, int extra_size) {
  Bytes bytes = record_for(seed);
  Bytes field(KEY_ID_FIELD_SIZE, 0);
  std::memcpy(field.data(), id.data(), id.size() < field.size() ? id.size() : field.size());
  append(bytes, field);
  for (int i = 0; i < extra_size; ++i) bytes.push_back(static_cast<std::uint8_t>(seed + i));
  return bytes;
}

Bytes free_entry(int extra_size) { return Bytes(static_cast<std::size_t>(288 + extra_size), 0); }

Bytes signature_block(int seed, int n) {
  Bytes block(2);
  for (int i = 0; i < 64; ++i) block.push_back(static_cast<std::uint8_t>(seed + 3 * i + 1));
  for (int i = 0; i < n; ++i) block.push_back(static_cast<std::uint8_t>('a' + (seed + i) % 26));
  // The sum covers the 64 bytes and the identifier but not the length byte and marker, which are
  // added later. Its negation is stored low byte first: 0x1234 becomes 0xEDCC, stored as CC ED.
  std::uint16_t crc = crc16_raw(block.data() + 2, block.size() - 2);
  std::uint16_t word = static_cast<std::uint16_t>(0x10000 - crc);
  block[0] = static_cast<std::uint8_t>(word & 0xFF);
  block[1] = static_cast<std::uint8_t>(word >> 8);
  block.push_back(static_cast<std::uint8_t>(n));
  for (char c : {'N', 'I', 'M', 'B'}) block.push_back(static_cast<std::uint8_t>(c));
  return block;
}

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BaseTest::SetUp() {
  ASSERT_TRUE(core::library_startup());
  ASSERT_EQ(generator_init(), CR_OK);
  temp_ = folder_ / "tmp";
  fs::create_directories(temp_);
  environment_.set_temp(temp_);
  int flags = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context_), CR_OK);
}

void BaseTest::TearDown() {
  // A test that gives the context back itself sets context_ to 0 to skip this.
  if (context_ != 0) cr_uninit(context_);
}

std::vector<std::string> BaseTest::walk(cr_handle base) {
  std::vector<std::string> ids;
  for (bool first = true;; first = false) {
    cr_handle key = 0;
    cr_result result =
        first ? cr_pkbase_findfirst(base, &key, nullptr, nullptr) : cr_pkbase_findnext(base, &key, nullptr, nullptr);
    if (result == CR_ERR_KEY_NOT_IN_BASE) return ids;
    if (result != CR_OK) {
      ids.push_back("<" + std::to_string(result) + ">");
      // A base that fails the same way on each call would never reach the end of the walk, so this
      // stops once the list passes 1000.
      if (ids.size() > 1000) return ids;
      continue;
    }
    char id[64];
    int size = sizeof id;
    EXPECT_EQ(cr_pkey_getid(key, id, &size), CR_OK);
    ids.emplace_back(id);
    cr_pkey_close(key);
  }
}

std::vector<std::string> BaseTest::temporary_files() const {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(temp_)) names.push_back(item.path().filename().string());
  return names;
}

}  // namespace pkbase_testing
