// Network key objects: installed files and buffers of the independent
// model loaded, the order of the load checks, pairwise keys against the
// model's, and the object's life behind its handle.
#include <cstring>
#include <string>
#include <vector>

#include "core/netkey/tests/netkey_test_support.h"
#include "testing/test_vectors.h"

namespace {

using namespace netkey_test;

// A short-form installed buffer: the header, then entries of the model's
// installed file of subscriber 1 (valid under K1).
Bytes buffer(int subscriber, int count, int entries) {
  // The fixture supplies the entries while the header is written by hand, so a test can make the
  // two disagree. It must hold at least `entries` whole entries, since the copy takes that many
  // without a check.
  const Bytes model = fixture("installed1.bin");
  // Three 16-bit little-endian fields: network 5, the subscriber and the count. A count of 300
  // would give the bytes 0x2C, 0x01. The subscriber has only its low byte filled in, so it must
  // stay below 256.
  Bytes out = {5, 0, static_cast<std::uint8_t>(subscriber), 0, static_cast<std::uint8_t>(count & 0xFF),
               static_cast<std::uint8_t>(count >> 8)};
  out.insert(out.end(), model.begin() + 6, model.begin() + 6 + entries * ENTRY);
  return out;
}

// Puts an eight-byte mark in front and widens each 16-bit header field to 32 bits by adding two
// zero bytes, so the header grows from 6 to 20 bytes. The entries follow unchanged.
Bytes long_form(const Bytes& short_form) {
  Bytes out = {'K', 'L', 'G', 'E', 'N', 'F', 'V', '2'};
  for (int i = 0; i < 3; ++i) out.insert(out.end(), {short_form[2 * i], short_form[2 * i + 1], 0, 0});
  out.insert(out.end(), short_form.begin() + 6, short_form.end());
  return out;
}

class NetKeyLoad : public NetKeyTest {
 protected:
  // Without a `key` the loaded object is closed at once, so a run of cases leaves no objects open
  // in the context. With one, the caller owns the handle.
  cr_result load(cr_handle context, const Bytes& bytes, cr_handle* key = nullptr) {
    cr_handle made = 0;
    const cr_result result =
        cr_netbuf_load(context, bytes.data(), static_cast<int>(bytes.size()), 1, key != nullptr ? key : &made);
    if (key == nullptr && made != 0) cr_netkey_close(made);
    return result;
  }
};

TEST_F(NetKeyLoad, TheModelsInstalledFilesLoad) {
  cr_handle context = k1();
  cr_handle key = 0;
  ASSERT_EQ(cr_netfile_load(context, data_path("installed1.bin").c_str(), 1, &key), CR_OK);
  const Bytes file = fixture("installed1.bin");
  const cr_netkey& central = netkey_of(key);
  EXPECT_EQ(central.network, 5u);
  EXPECT_EQ(central.subscriber, 1u);
  EXPECT_EQ(central.count, 20u);
  EXPECT_TRUE(central.compress);
  EXPECT_FALSE(central.pairwise);
  EXPECT_EQ(central.entries, Bytes(file.begin() + 6, file.end()));
  ASSERT_EQ(cr_netfile_load(context, data_path("installed5.bin").c_str(), 0, &key), CR_OK);
  EXPECT_EQ(netkey_of(key).subscriber, 5u);
  EXPECT_FALSE(netkey_of(key).compress);
  // `key` still holds the handle of the last load here, so the 0 below shows that a failed load
  // clears it. The two loaded objects are left for the context's release in TearDown.
  EXPECT_EQ(cr_netfile_load(context, path("none").c_str(), 0, &key), CR_ERR_NETKEY_FILE);
  EXPECT_EQ(key, 0);
}

// The central subscriber's buffer: network, recipient, count 1, the entry twice.
TEST_F(NetKeyLoad, LoadChecksRunInOrder) {
  struct Case {
    const char* what;
    Bytes bytes;
    cr_result expected;
  };
  Bytes altered = buffer(1, 2, 3);
  // Offset 6 + 2 * 36 + 33 = 111 is byte 33 of the third and last entry, just past its 32 key
  // bytes and inside the 4-byte sum. A load that checked only the first entries would miss it.
  altered[6 + 2 * ENTRY + 33] ^= 1;
  Bytes subscriber0 = buffer(0, 1, 2);
  const Bytes long_header = long_form(buffer(3, 1, 2));
  // A count of n needs n + 1 entries. Count 0 comes with one entry, so its length fits and only
  // the count can be refused. The three entries refused for subscriber 3 with count 2 load for
  // subscriber 1, so there the subscriber number decides. The 19-byte case is one byte short of a
  // long header.
  const std::vector<Case> cases = {
      {"subscriber 3, count 1", buffer(3, 1, 2), CR_OK},
      {"subscriber 1, count 2", buffer(1, 2, 3), CR_OK},
      {"the long form", long_form(buffer(3, 1, 2)), CR_OK},
      {"count 0", buffer(3, 0, 1), CR_ERR_USER_NUMBER},
      {"subscriber 3, count 2, length of 2 entries", buffer(3, 2, 2), CR_ERR_NETKEY},
      {"subscriber 3, count 2, length of 3 entries", buffer(3, 2, 3), CR_ERR_LOAD_KEY},
      {"one byte more", [] { Bytes b = buffer(3, 1, 2); b.push_back(0); return b; }(), CR_ERR_NETKEY},
      {"5 bytes", Bytes(5, 1), CR_ERR_NETKEY},
      {"a long header of 19 bytes", Bytes(long_header.begin(), long_header.begin() + 19), CR_ERR_NETKEY},
      {"subscriber 0", subscriber0, CR_ERR_LOAD_KEY},
      {"an altered check value", altered, CR_ERR_LOAD_KEY},
  };
  cr_handle context = k1();
  for (const Case& c : cases) EXPECT_EQ(load(context, c.bytes), c.expected) << c.what;
  // 200001 itself, in the long form's 32-bit count.
  Bytes over = long_form(buffer(3, 1, 2));
  // The count is the third 32-bit field, at offset 8 + 2 * 4 = 16. 200001 is 0x030D41, so bytes 16
  // to 18 become 41, 0D, 03 and byte 19 stays 0. The buffer still has two entries, so the answer
  // also shows that the count is judged before the length.
  over[16] = 200001 & 0xFF;
  over[17] = (200001 >> 8) & 0xFF;
  over[18] = 200001 >> 16;
  EXPECT_EQ(load(context, over), CR_ERR_USER_NUMBER);
  // Entries under K1 do not load under K2.
  EXPECT_EQ(load(k2(), buffer(3, 1, 2)), CR_ERR_LOAD_KEY);
  // A non-zero start value makes the check for 0 below prove that the refused call wrote to the
  // handle. The length 78 used here is 6 + 2 * 36, a header and two entries.
  cr_handle key = 5;
  EXPECT_EQ(cr_netbuf_load(context, nullptr, 78, 0, &key), CR_ERR_PARAM);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(cr_netbuf_load(context, buffer(3, 1, 2).data(), -1, 0, &key), CR_ERR_PARAM);
  EXPECT_EQ(cr_netbuf_load(context, buffer(3, 1, 2).data(), 78, 0, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_netbuf_load(open("", ""), buffer(3, 1, 2).data(), 78, 0, &key), CR_ERR_NO_GKUZ);
}

struct PairCase {
  int letter;
  Bytes d, point, ukm, pair_key, entry;
};

std::vector<PairCase> pair_cases() {
  std::vector<PairCase> cases;
  for (const test_vector& v : read_test_vectors_in(NETKEY_TEST_DATA_DIR, "netkey_vectors.txt")) {
    Bytes point = v.bytes("X");
    const Bytes y = v.bytes("Y");
    point.insert(point.end(), y.begin(), y.end());
    // Only the first character of "Set" is kept; keys() passes it on as the parameter set. The
    // point is X followed by Y in one buffer.
    cases.push_back({v.get("Set")[0], v.bytes("D"), point, v.bytes("Ukm"), v.bytes("PairKey"), v.bytes("Entry")});
  }
  return cases;
}

class NetKeyPairwise : public NetKeyTest {
 protected:
  // The private key D in a K1 context of the letter's set, and a public key
  // of the point (a record without a letter).
  void keys(const PairCase& c, cr_handle* context, cr_handle* own, cr_handle* other) {
    *context = k1();
    // The ASSERT macros return without a value, so this helper has to stay void and give its
    // handles back through pointers.
    ASSERT_EQ(cr_set_param(*context, CR_PARAM_PARAMSET, c.letter), CR_OK);
    // The image is 64 bytes: the private key in the first 32, then "PAIR" at offset 32 with zeros
    // after it. The resize has to come before the copy, which writes past the end of the key.
    Bytes image = c.d;
    image.resize(64, 0);
    std::memcpy(image.data() + 32, "PAIR", 4);
    char id[40];
    int id_size = sizeof id;
    ASSERT_EQ(cr_load_elgkey_ext(*context, nullptr, 0, reinterpret_cast<const char*>(image.data()), -1, nullptr,
                                 nullptr, id, &id_size, 0, own),
              CR_OK);
    // The record keeps x at offset 0 and y at offset 64, 32 bytes each. The bytes between and
    // after them stay zero.
    std::uint8_t record[256] = {};
    std::memcpy(record, c.point.data(), 32);
    std::memcpy(record + 64, c.point.data() + 32, 32);
    ASSERT_EQ(cr_pkey_put(record, "OTHER", other), CR_OK);
  }
};

TEST_F(NetKeyPairwise, PairKeysAreTheModels) {
  for (const PairCase& c : pair_cases()) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.letter)));
    cr_handle context = 0, own = 0, other = 0, key = 0;
    keys(c, &context, &own, &other);
    // The UKM has to be fixed before the load, because the model's entry holds for this one value.
    // TearDown goes back to drawn ones.
    netkey_testing::set_fixed_ukm(c.ukm.data());
    ASSERT_EQ(cr_load_pcrypt_key(0, own, other, 1, &key), CR_OK);
    const cr_netkey& made = netkey_of(key);
    EXPECT_TRUE(made.pairwise);
    EXPECT_TRUE(made.compress);
    EXPECT_EQ(made.network, 81u);
    EXPECT_EQ(made.subscriber, 1u);
    EXPECT_EQ(made.count, 2u);
    EXPECT_EQ(Bytes(made.ukm, made.ukm + 32), c.ukm);
    // With count 2 the object has entries 0 to 2, and all three hold the same wrapped pair key.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Bytes(made.entry(i), made.entry(i) + ENTRY), c.entry) << i;
    // The object keeps its own copies: closing the private key changes nothing.
    EXPECT_EQ(cr_elgkey_close(0, own), CR_OK);
    EXPECT_EQ(Bytes(made.private_key, made.private_key + 32), c.d);
    EXPECT_EQ(Bytes(made.point, made.point + 64), c.point);
    EXPECT_EQ(cr_netkey_close(key), CR_OK);
    cr_pkey_close(other);
  }
}

TEST_F(NetKeyPairwise, DrawnUkmsDifferAndBadPointsAreRefused) {
  // The second vector is used, so the vectors file needs at least two. No UKM is fixed in this
  // test, so each load draws its own from the generator seeded in SetUp.
  const PairCase c = pair_cases()[1];
  cr_handle context = 0, own = 0, other = 0, first = 0, second = 0;
  keys(c, &context, &own, &other);
  ASSERT_EQ(cr_load_pcrypt_key(0, own, other, 0, &first), CR_OK);
  ASSERT_EQ(cr_load_pcrypt_key(0, own, other, 0, &second), CR_OK);
  const cr_netkey& one = netkey_of(first);
  const cr_netkey& two = netkey_of(second);
  EXPECT_NE(Bytes(one.ukm, one.ukm + 32), Bytes(two.ukm, two.ukm + 32));
  // Both objects come from the same two keys, so the entries can differ only through the UKM.
  EXPECT_NE(one.entries, two.entries);

  // A point off the curve of the private key's set.
  std::uint8_t record[256] = {};
  std::memcpy(record, c.point.data(), 32);
  std::memcpy(record + 64, c.point.data() + 32, 32);
  // Flips the lowest bit of y while x stays, which takes the point off the curve. cr_pkey_put
  // still accepts the record; the refusal comes when the pair key is made.
  record[64] ^= 1;
  cr_handle off = 0, key = 7;
  ASSERT_EQ(cr_pkey_put(record, "OFF", &off), CR_OK);
  EXPECT_EQ(cr_load_pcrypt_key(0, own, off, 0, &key), CR_ERR_LOAD_KEY);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(cr_load_pcrypt_key(0, own, other, 0, nullptr), CR_ERR_PARAM);
  // Swapped handles are live but of the wrong kind, which gives CR_ERR_OBJECT. 12345 names no
  // object at all, which gives CR_ERR_HANDLE.
  EXPECT_EQ(cr_load_pcrypt_key(0, other, own, 0, &key), CR_ERR_OBJECT);
  EXPECT_EQ(cr_load_pcrypt_key(0, own, 12345, 0, &key), CR_ERR_HANDLE);
  // This comes last because the loads above need the seed. The keys are the ones that loaded
  // before, so the missing seed is the only reason for refusal.
  generator_testing::forget_seed();
  EXPECT_EQ(cr_load_pcrypt_key(0, own, other, 0, &key), CR_ERR_NO_RNG);
  cr_pkey_close(off);
  cr_pkey_close(other);
}

TEST_F(NetKeyPairwise, ObjectsLiveUntilClosedOrTheirContextGoes) {
  cr_handle context = k1();
  cr_handle key = 0;
  ASSERT_EQ(cr_netfile_load(context, data_path("installed5.bin").c_str(), 0, &key), CR_OK);
  EXPECT_EQ(cr_netkey_close(context), CR_ERR_OBJECT);
  EXPECT_EQ(cr_netkey_close(key), CR_OK);
  EXPECT_EQ(cr_netkey_close(key), CR_ERR_HANDLE);
  // A context of its own, so that cr_uninit counts just the two objects loaded next. The second
  // load overwrites `key`, and the first object is then released only with the context.
  cr_handle other = open(k1_gk(), k1_uz());
  ASSERT_EQ(cr_netfile_load(other, data_path("installed5.bin").c_str(), 0, &key), CR_OK);
  ASSERT_EQ(cr_netfile_load(other, data_path("installed1.bin").c_str(), 0, &key), CR_OK);
  // cr_uninit releases them with the context and counts them.
  EXPECT_EQ(cr_uninit(other), CR_OPEN_OBJECTS + 2);
  // The context just released was the last one opened. Its handle is dropped so that TearDown does
  // not release it again.
  opened_.pop_back();
  EXPECT_EQ(cr_netkey_close(key), CR_ERR_HANDLE);
}

TEST_F(NetKeyPairwise, EveryExportAnswers39BeforeStartUp) {
  cr_handle context = k1();
  cr_handle key = 0;
  ASSERT_EQ(cr_netfile_load(context, data_path("installed5.bin").c_str(), 0, &key), CR_OK);
  // Only the start-up mark is cleared; the context and the key object stay, and `key` closes
  // normally at the end. The checks up to the reset are EXPECTs, so a failed one cannot leave the
  // test with the mark still cleared.
  core::set_library_initialised_for_tests(false);
  const std::string file = path("f");
  const Bytes bytes = fixture("installed5.bin");
  int count = 0;
  cr_handle made = 0;
  EXPECT_EQ(cr_gen_netkey_table(context, 5, 3, file.c_str(), file.c_str()), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_extend_netkey_table(context, file.c_str(), file.c_str(), 4, &count), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_gen_enckey(context, 5, 1, bytes.data(), 78, bytes.data(), 38, file.c_str()), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_install_netkey(context, file.c_str(), file.c_str(), file.c_str()), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_change_netkey(context, file.c_str(), file.c_str(), nullptr, nullptr, ""), CR_ERR_NOT_INIT);
  // Null arguments get the same answer, which shows that start-up is checked before the arguments.
  EXPECT_EQ(cr_netfile_load(context, nullptr, 0, nullptr), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_netbuf_load(context, bytes.data(), 78, 0, &made), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_load_pcrypt_key(0, 0, 0, 0, &made), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_netkey_close(key), CR_ERR_NOT_INIT);
  core::set_library_initialised_for_tests(true);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(cr_netkey_close(key), CR_OK);
}

}  // namespace
