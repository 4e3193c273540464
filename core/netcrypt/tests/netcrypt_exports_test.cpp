// Messages through the exports, on network key objects loaded from the
// model's installed buffers and made pairwise from two keys: the model's
// messages written and read, the frame's answers, files by wide paths with
// progress, and pairwise keys that renew and take each other's UKM.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/netcrypt/tests/message_inputs.h"
#include "core/netcrypt/tests/test_net_key.h"
#include "core/netkey/netkey_object.h"
#include "core/netkey/netkey_testing.h"
#include "core/result_codes.h"
#include "testing/progress_log.h"
#include "testing/test_folder.h"
#include "testing/test_vectors.h"

namespace {

using namespace netcrypt_testing;
namespace fs = std::filesystem;

// A file that cannot be opened gives empty bytes without a failure here, so it shows only in the
// caller's comparison.
bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so the bytes are on their way to the
// file system before the library opens the path.
void write_file(const fs::path& path, const bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Hex words parted by white space, one key each; a short word leaves zeros at the end of its key.
std::vector<key32> key_list(const std::string& text) {
  std::vector<key32> out;
  std::stringstream in(text);
  std::string hex;
  while (in >> hex) {
    const bytes b = from_hex(hex);
    key32 k{};
    std::copy(b.begin(), b.end(), k.begin());
    out.push_back(k);
  }
  return out;
}

// Reaches the object behind a handle so that a test can read its UKM or set its use count. The
// cast is unchecked: the handle must be open and belong to a network key.
cr_netkey& netkey_of(cr_handle handle) { return *static_cast<cr_netkey*>(core::handle_table().find(handle)); }

// Starts the library, gives the generator a fixed state and opens a context for each test. The
// generator's seed and the fixed UKM live outside the context, so TearDown resets them separately
// and one test cannot influence the next. The helpers make keys and wrap the calls that ask for a
// size first.
class NetcryptExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    std::uint8_t state[GENERATOR_STATE_SIZE];
    // The product is cut to its low byte, which gives a state that varies from byte to byte and is
    // the same in each run.
    for (std::size_t i = 0; i < GENERATOR_STATE_SIZE; ++i) state[i] = static_cast<std::uint8_t>(i * 29 + 3);
    generator_testing::set_state(state, true);
    int flags = 0;
    ASSERT_EQ(cr_init(0, "test", "test", "", nullptr, nullptr, &flags, &context_), CR_OK);
  }
  void TearDown() override {
    cr_uninit(context_);
    netkey_testing::set_fixed_ukm(nullptr);
    generator_testing::forget_seed();
  }

  // The key is loaded into the fixture's context, and closing it is left to the caller. The
  // compressed flag concerns what the key writes; the tests read compressed messages with keys
  // loaded without it.
  cr_handle installed(const bytes& buffer, bool compressed) {
    cr_handle key = 0;
    EXPECT_EQ(cr_netbuf_load(context_, buffer.data(), static_cast<int>(buffer.size()), compressed ? 1 : 0, &key),
              CR_OK);
    return key;
  }

  // A pairwise key of `own` toward the point of `peer` (set 2), under `ukm`.
  cr_handle pairwise(const key32& own, const key32& peer, const key32& ukm, bool compressed) {
    EXPECT_EQ(cr_set_param(context_, CR_PARAM_PARAMSET, 'B'), CR_OK);
    // The private key image is 64 bytes: the scalar first, then a four-letter name at 32 and zeros
    // to the end.
    bytes image(own.begin(), own.end());
    image.resize(64, 0);
    std::memcpy(image.data() + 32, "PAIR", 4);
    char id[40];
    int id_size = sizeof id;
    cr_handle private_key = 0;
    EXPECT_EQ(cr_load_elgkey_ext(context_, nullptr, 0, reinterpret_cast<const char*>(image.data()), -1, nullptr,
                                 nullptr, id, &id_size, 0, &private_key),
              CR_OK);
    alignas(16) std::uint8_t space[EC_WORKSPACE_MIN_SIZE];
    alignas(16) std::uint8_t point_space[EC_POINT_MIN_SIZE];
    ec_workspace* workspace = ec_workspace_init(space, sizeof space);
    ec_point* point = ec_point_init(point_space, sizeof point_space);
    // The peer is given by its scalar, but the library wants a public key, so the point is
    // computed here by multiplying the base point.
    EXPECT_EQ(ec_scalar_mul_base(point, peer.data(), workspace), EC_OK);
    // The two coordinates take 32 bytes each, x at 0 and y at 64; the rest of the record stays
    // zero.
    std::uint8_t record[256] = {};
    std::memcpy(record, point->x, 32);
    std::memcpy(record + 64, point->y, 32);
    ec_point_release(point);
    ec_workspace_release(workspace);
    cr_handle public_key = 0;
    EXPECT_EQ(cr_pkey_put(record, "PEER", &public_key), CR_OK);
    // The UKM is drawn while the pairwise key is made, so it is fixed just before that call and
    // released right after. Left in place, it would also decide the UKM of a later renewal.
    netkey_testing::set_fixed_ukm(ukm.data());
    cr_handle key = 0;
    EXPECT_EQ(cr_load_pcrypt_key(0, private_key, public_key, compressed ? 1 : 0, &key), CR_OK);
    netkey_testing::set_fixed_ukm(nullptr);
    // The finished key no longer needs the two it was made from: the tests go on using it after
    // both are closed.
    cr_elgkey_close(0, private_key);
    cr_pkey_close(public_key);
    return key;
  }

  bytes encode(cr_handle key, int recipient, const bytes& data) {
    int size = 0;
    // A null output asks for the size and is answered with the buffer error, except for empty
    // data, which succeeds at once with size 0.
    EXPECT_EQ(cr_buf_encode(key, recipient, data.data(), static_cast<int>(data.size()), nullptr, &size),
              data.empty() ? CR_OK : CR_ERR_BUFFER);
    bytes out(static_cast<std::size_t>(size));
    cr_result result = cr_buf_encode(key, recipient, data.data(), static_cast<int>(data.size()), out.data(), &size);
    // The first answer is an estimate. By the buffer tests it is the data and 60 bytes, while a
    // plain pairwise message takes 80 more than its data: for 3000 bytes the first room is 3060,
    // and the third call gets 3080.
    if (result == CR_ERR_BUFFER) {  // longer than the first answer: the exact size now
      out.resize(static_cast<std::size_t>(size));
      result = cr_buf_encode(key, recipient, data.data(), static_cast<int>(data.size()), out.data(), &size);
    }
    EXPECT_EQ(result, CR_OK);
    out.resize(static_cast<std::size_t>(size));
    return out;
  }

  cr_result decode(cr_handle key, const bytes& message, bytes* data) {
    int size = 0;
    cr_result result = cr_buf_decode(key, message.data(), static_cast<int>(message.size()), nullptr, &size);
    // Only the buffer error means that there is data to fetch. Other codes go straight back with
    // the caller's data untouched, so a test that reuses its buffer must look at the code first.
    if (result != CR_ERR_BUFFER) return result;
    data->assign(static_cast<std::size_t>(size), 0);
    result = cr_buf_decode(key, message.data(), static_cast<int>(message.size()), data->data(), &size);
    data->resize(static_cast<std::size_t>(size));
    return result;
  }

  std::wstring path(const std::string& name) const { return (folder_ / name).wstring(); }

  cr_handle context_ = 0;
  testing_support::TestFolder folder_{"netcrypt-exports"};
};

// The model's messages, written here with its key fields and read back.
TEST_F(NetcryptExports, ModelMessagesThroughNetworkKeyObjects) {
  for (const test_vector& r : read_test_vectors("netcrypt_messages.txt")) {
    if (!r.has("File")) continue;  // the large ones are the message tests'
    SCOPED_TRACE("[" + r.section + "]");
    const bytes input = message_input(r.get("Input"));
    const bool compressed = r.get("Compressed") == "1";
    cr_handle sender = 0;
    cr_handle receiver = 0;
    if (r.has("Pairwise")) {
      const std::vector<key32> scalars = key_list(r.get("Pairwise"));
      key32 other{};
      other.fill(0x5A);
      sender = pairwise(scalars[0], scalars[1], key_list(r.get("Ukm"))[0], compressed);
      receiver = pairwise(scalars[1], scalars[0], other, false);
    } else {
      sender = installed(r.bytes("Sender"), compressed);
      receiver = installed(r.bytes("Receiver"), false);
    }
    const bytes expected = read_file(fs::path(ZARN_TEST_DATA_DIR) / r.get("File"));
    bytes written;
    {
      // The fixed key fields last only to the end of this block and cover the encoding alone.
      FixedKeyFields fields(key_list(r.get("KeyFields")));
      written = encode(sender, std::stoi(r.get("Recipient")), input);
    }
    EXPECT_TRUE(written == expected);
    bytes back;
    // Decodes the model's file and not the bytes just written, so a fault in the encoder cannot
    // hide one in the decoder.
    EXPECT_EQ(decode(receiver, expected, &back), CR_OK);
    EXPECT_TRUE(back == input);
    if (r.has("Pairwise")) {
      // The receiver was made under the 0x5A filler; holding the record's UKM now shows that
      // decoding stored it in the key object.
      EXPECT_TRUE(std::equal(netkey_of(receiver).ukm, netkey_of(receiver).ukm + 32, key_list(r.get("Ukm"))[0].begin()));
    }
    cr_netkey_close(sender);
    cr_netkey_close(receiver);
  }
}

TEST_F(NetcryptExports, FrameAnswers) {
  const std::vector<test_vector> records = read_test_vectors("netcrypt_messages.txt");
  const test_vector& ten = records.front();
  const cr_handle sender = installed(ten.bytes("Sender"), false);  // subscriber 5
  const bytes data(10, 0x33);
  bytes out(100);
  int size = 100;
  // A number that is no handle and a live handle of another kind get different codes; the context
  // serves as the second.
  EXPECT_EQ(cr_buf_encode(12345, 1, data.data(), 10, out.data(), &size), CR_ERR_HANDLE);
  EXPECT_EQ(cr_buf_encode(context_, 1, data.data(), 10, out.data(), &size), CR_ERR_OBJECT);
  EXPECT_EQ(cr_buf_encode(sender, 1, nullptr, 10, out.data(), &size), CR_ERR_PARAM);
  EXPECT_EQ(cr_buf_encode(sender, 1, data.data(), 10, out.data(), nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_buf_encode(sender, 1, data.data(), -1, out.data(), &size), CR_ERR_PARAM);
  // Subscriber 5 may write only to the central subscriber, so 2 is refused although it is a number
  // like any other.
  EXPECT_EQ(cr_buf_encode(sender, 2, data.data(), 10, out.data(), &size), CR_ERR_USER_NUMBER);
  EXPECT_EQ(cr_buf_encode(sender, -1, data.data(), 10, out.data(), &size), CR_ERR_USER_NUMBER);
  // Ten bytes cannot hold even the short header of 48.
  EXPECT_EQ(cr_buf_decode(sender, data.data(), 10, out.data(), &size), CR_ERR_LENGTH);
  EXPECT_EQ(cr_file_encode(sender, 1, nullptr, "x"), CR_ERR_PARAM);
  // Enciphering draws from the generator; deciphering does not.
  const bytes message = read_file(fs::path(ZARN_TEST_DATA_DIR) / "ten.CRY");
  // The receiver is loaded before the seed is dropped, so that the calls after it differ only in
  // whether they need the generator.
  const cr_handle receiver = installed(records.front().bytes("Receiver"), false);
  generator_testing::forget_seed();
  size = 100;
  EXPECT_EQ(cr_buf_encode(sender, 1, data.data(), 10, out.data(), &size), CR_ERR_NO_RNG);
  size = 100;
  EXPECT_EQ(cr_buf_decode(receiver, message.data(), static_cast<int>(message.size()), out.data(), &size), CR_OK);
  EXPECT_EQ(size, 10);
  // A closed key.
  EXPECT_EQ(cr_netkey_close(receiver), CR_OK);
  // The same arguments worked a moment ago; only the handle has been closed since.
  EXPECT_EQ(cr_buf_decode(receiver, message.data(), static_cast<int>(message.size()), out.data(), &size),
            CR_ERR_HANDLE);
}

TEST_F(NetcryptExports, FilesByWidePathsWithProgressAndCancel) {
  const std::vector<test_vector> records = read_test_vectors("netcrypt_messages.txt");
  const cr_handle sender = installed(records.front().bytes("Sender"), true);
  const cr_handle receiver = installed(records.front().bytes("Receiver"), false);
  const bytes data = message_input("text 40 50000");
  // Built by hand: the test's locale may not convert wide names.
  const std::wstring plain = folder_.wide() + L"/\u043f\u043b\u0430\u0442\u0451\u0436.txt";
  const std::wstring sealed = folder_.wide() + L"/\u043f\u043b\u0430\u0442\u0451\u0436.CRY";
  // The same name once more, this time in UTF-8 and turned into a path by the file system library.
  // The file written here must be the one that the wide call opens below.
  write_file(fs::u8path(folder_.path().u8string() + u8"/\u043f\u043b\u0430\u0442\u0451\u0436.txt"), data);
  ProgressLog log;
  ASSERT_EQ(cr_set_procent_callback(context_, log_progress, &log), CR_OK);
  ASSERT_EQ(cr_file_encodeW(sender, 1, plain.c_str(), sealed.c_str()), CR_OK);
  // The last call reports the whole of the input, counted in plain bytes and not in the shorter
  // compressed length.
  EXPECT_EQ(log.calls.back(), std::make_pair(50000, 50000));
  ASSERT_EQ(cr_file_decodeW(receiver, sealed.c_str(), path("back").c_str()), CR_OK);
  EXPECT_TRUE(read_file(folder_ / "back") == data);
  // ANSI paths, and a cancel: the output stays as it was.
  const std::string sealed_ansi = (folder_ / "ansi.CRY").string();
  ASSERT_EQ(cr_file_encode(sender, 1, (folder_ / "back").string().c_str(), sealed_ansi.c_str()), CR_OK);
  // An existing file as the target, so that a decoder which truncated its output before the cancel
  // would be noticed.
  write_file(folder_ / "kept", {'o', 'l', 'd'});
  log = ProgressLog{};
  log.cancel_at = 0;
  EXPECT_EQ(cr_file_decode(receiver, sealed_ansi.c_str(), (folder_ / "kept").string().c_str()), CR_ERR_CANCELLED);
  EXPECT_EQ(read_file(folder_ / "kept"), (bytes{'o', 'l', 'd'}));
  // Without the callback nothing cancels any more, and the same call now replaces the old
  // contents.
  cr_set_procent_callback(context_, nullptr, nullptr);
  ASSERT_EQ(cr_file_decode(receiver, sealed_ansi.c_str(), (folder_ / "kept").string().c_str()), CR_OK);
  EXPECT_TRUE(read_file(folder_ / "kept") == data);
  // The input does not exist, which is reported as a read error.
  EXPECT_EQ(cr_file_encode(sender, 1, (folder_ / "none").string().c_str(), sealed_ansi.c_str()), CR_ERR_READ_FILE);
}

TEST_F(NetcryptExports, PairwiseKeysRenewAndTakeUkms) {
  key32 a{}, b{}, u1{}, u2{};
  // The products are cut to a byte: the last byte of u2 is 13 * 31 + 7 = 410, stored as 154.
  for (int i = 0; i < 32; ++i) {
    a[i] = static_cast<std::uint8_t>(3 * i + 1);
    b[i] = static_cast<std::uint8_t>(90 - i);
    u1[i] = static_cast<std::uint8_t>(5 * i + 2);
    u2[i] = static_cast<std::uint8_t>(13 * i + 7);
  }
  const cr_handle alice = pairwise(a, b, u1, false);
  const cr_handle bob = pairwise(b, a, u1, true);
  const bytes data = message_input("text 41 3000");
  bytes back;
  ASSERT_EQ(decode(bob, encode(alice, 1, data), &back), CR_OK);
  EXPECT_TRUE(back == data);
  ASSERT_EQ(decode(alice, encode(bob, 1, data), &back), CR_OK);
  EXPECT_TRUE(back == data);
  // Alice's key has served 125,000 messages: the next one draws a new UKM,
  // which Bob takes; his answer goes out under it.
  netkey_of(alice).uses = 125000;
  // The renewal would otherwise draw a random UKM; fixing it lets the test recognise the value in
  // the message and in Bob's key.
  netkey_testing::set_fixed_ukm(u2.data());
  const bytes renewed = encode(alice, 1, data);
  netkey_testing::set_fixed_ukm(nullptr);
  // The encode helper calls the library more than once for a message, so a count of 1 also shows
  // that asking for the size is not a use.
  EXPECT_EQ(netkey_of(alice).uses, 1u);
  // The UKM stands directly behind the 48-byte header.
  EXPECT_TRUE(bytes(renewed.begin() + 48, renewed.begin() + 80) == bytes(u2.begin(), u2.end()));
  ASSERT_EQ(decode(bob, renewed, &back), CR_OK);
  EXPECT_TRUE(back == data);
  // Bob's own key object now holds the new UKM, which his answer below goes out under.
  EXPECT_TRUE(std::equal(u2.begin(), u2.end(), netkey_of(bob).ukm));
  ASSERT_EQ(decode(alice, encode(bob, 1, data), &back), CR_OK);
  EXPECT_TRUE(back == data);
  // A pairwise message to a network key that is not pairwise.
  const std::vector<test_vector> records = read_test_vectors("netcrypt_messages.txt");
  const cr_handle plain_key = installed(records.front().bytes("Receiver"), false);
  // Refused already when the size is asked, because an installed network key has no peer whose UKM
  // it could take.
  EXPECT_EQ(decode(plain_key, renewed, &back), CR_ERR_NETKEY);
}

}  // namespace
