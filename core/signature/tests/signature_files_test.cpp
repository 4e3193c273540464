// Signatures on files: signing appends a block that cr_check_file finds and
// checks against a base, blocks stack newest last, cutting removes them
// whatever the check says, the progress callback sees every piece and can
// cancel without changing the file, and blocks at the end of files beyond
// 4 GiB are read and written in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/cr_api.h"
#include "core/result_codes.h"
#include "core/signature/file_digest.h"
#include "core/signature/signed_file.h"
#include "core/signature/tests/signature_fixture.h"
#include "testing/file_fault_table.h"
#include "testing/progress_log.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using signature_testing::Bytes;
using signature_testing::read_file;
using signature_testing::Signer;
using signature_testing::write_file;

// Outcome of one cr_check_file call. The identifier is kept beside the result because it is filled
// for a refused signature too, such as Bob's name with CR_ERR_KEY_NOT_IN_BASE.
struct Checked {
  cr_result result;
  std::string id;
};

// Outcome of one cr_file_get_sign_struct call. block_length is the whole length of the block,
// identifier included, so adding it to the offset of a read gives the offset of the next older
// block.
struct BlockRead {
  cr_result result;
  Bytes signature;
  std::string id;
  int block_length;
};

// Gives each test three signers on three parameter sets and a fresh 5000-byte file. A block takes
// 71 bytes plus the identifier, so the identifiers of 5, 21 and 1 characters give blocks of 76, 92
// and 72 bytes, and the sizes expected below come from these.
class FileSignatures : public signature_testing::SignatureTest {
 protected:
  // The base SetUp has to run first, since make_signer registers the private keys in the context
  // it creates.
  void SetUp() override {
    SignatureTest::SetUp();
    alice_ = make_signer("Alice", 1, 1);
    bob_ = make_signer("Bob the second signer", 2, 2);
    carol_ = make_signer("C", 3, 3);
    data_ = signature_testing::sample_data(5000, 77);
    file_ = path("payment.dat");
    write_file(file_, data_);
  }

  // Checks block k of file_, counted from the newest as 1. With cut 1 the last k blocks are
  // removed as well, so a call that cuts changes what the next call sees as block 1.
  Checked check(cr_handle base, int k, int cut = 0) {
    char id[33] = {};
    // In and out: the room in the buffer going in, 32 characters and a zero, and the identifier's
    // length without the zero coming out of a successful check.
    int id_size = sizeof id;
    Checked out;
    out.result = cr_check_file(context_, base, file_.c_str(), k, cut, id, &id_size);
    out.id = id;
    if (out.result == CR_OK) {
      EXPECT_EQ(id_size, static_cast<int>(out.id.size()));
    }
    return out;
  }

  // Reads the block that ends `offset` bytes before the end of the file, without checking its
  // signature. An empty `file` stands for file_.
  BlockRead get_block(int offset, const std::string& file = {}) {
    BlockRead out{};
    out.signature.assign(64, 0);
    char id[33] = {};
    int signature_size = 64, id_size = sizeof id;
    out.block_length = -1;
    out.result = cr_file_get_sign_struct(context_, file.empty() ? file_.c_str() : file.c_str(), offset,
                                         out.signature.data(), &signature_size, id, &id_size, &out.block_length);
    out.id = id;
    return out;
  }

  Signer alice_, bob_, carol_;
  Bytes data_;
  std::string file_;
};

TEST_F(FileSignatures, SignedFileCarriesABlockOverItsContents) {
  ASSERT_EQ(cr_sign_file(0, alice_.key, file_.c_str()), CR_OK);
  const Bytes signed_file = read_file(file_);
  // 5000 bytes of data, 5 of "Alice" and 71 of the rest of the block: 5076.
  ASSERT_EQ(signed_file.size(), data_.size() + 5 + 71);
  EXPECT_EQ(Bytes(signed_file.begin(), signed_file.begin() + 5000), data_);

  const BlockRead block = get_block(0);
  ASSERT_EQ(block.result, CR_OK);
  EXPECT_EQ(block.id, "Alice");
  EXPECT_EQ(block.block_length, 76);
  // The block's signature is a signature over the file's former contents.
  EXPECT_EQ(cr_check_buf(context_, alice_.pubkey, data_.data(), 5000, block.signature.data(), 64), CR_OK);

  // Carol's entry stands first, so the check passes only if the base is searched for the signer
  // and not just read at its first entry.
  const cr_handle base = open_base({&carol_, &alice_});
  const Checked checked = check(base, 1);
  EXPECT_EQ(checked.result, CR_OK);
  EXPECT_EQ(checked.id, "Alice");
  EXPECT_EQ(read_file(file_), signed_file);  // checking changes nothing
}

TEST_F(FileSignatures, StackedBlocksCheckEachOverTheBytesBeforeIt) {
  ASSERT_EQ(cr_sign_file(0, alice_.key, file_.c_str()), CR_OK);
  ASSERT_EQ(cr_sign_file(0, bob_.key, file_.c_str()), CR_OK);
  const cr_handle base = open_base({&alice_, &bob_});

  // Offsets chain: the first read gives the newest block and its length,
  // which is where the older one ends.
  const BlockRead newest = get_block(0);
  ASSERT_EQ(newest.result, CR_OK);
  EXPECT_EQ(newest.id, "Bob the second signer");
  EXPECT_EQ(newest.block_length, 21 + 71);
  const BlockRead older = get_block(newest.block_length);
  ASSERT_EQ(older.result, CR_OK);
  EXPECT_EQ(older.id, "Alice");
  // 92 + 76 = 168 bytes from the end only the 5000 bytes of data remain, and they do not end in a
  // block.
  EXPECT_EQ(get_block(newest.block_length + older.block_length).result, CR_ERR_NO_SIGNATURE);

  EXPECT_EQ(check(base, 1).result, CR_OK);
  // Block 2 was made over the data alone: it checks only when exactly the
  // bytes before it are hashed.
  const Checked second = check(base, 2);
  EXPECT_EQ(second.result, CR_OK);
  EXPECT_EQ(second.id, "Alice");
  EXPECT_EQ(check(base, 3).result, CR_ERR_NO_SIGNATURE);

  // Each block covers the ones before it: a byte changed in Alice's block
  // breaks Bob's signature (and Alice's block itself).
  Bytes bytes = read_file(file_);
  // Alice's block takes bytes 5000 to 5075, so this changes its eleventh byte. Bob's block after
  // it is still found but its digest differs, while Alice's is no longer recognised as a block,
  // hence the two different results.
  bytes[5000 + 10] ^= 1;
  write_file(file_, bytes);
  EXPECT_EQ(check(base, 1).result, CR_ERR_SIGNATURE);
  EXPECT_EQ(check(base, 2).result, CR_ERR_NO_SIGNATURE);
}

TEST_F(FileSignatures, CuttingRemovesTheBlocksWhateverTheCheckGives) {
  ASSERT_EQ(cr_sign_file(0, alice_.key, file_.c_str()), CR_OK);
  const Bytes after_alice = read_file(file_);
  // Signed through the wide form, so both forms have to append the same kind of block to the same
  // file.
  ASSERT_EQ(cr_sign_fileW(0, bob_.key, fs::path(file_).wstring().c_str()), CR_OK);
  const Bytes after_bob = read_file(file_);
  const cr_handle only_alice = open_base({&alice_}, "alice.db");
  const cr_handle only_carol = open_base({&carol_}, "carol.db");

  // Bob is not in the base: 19, and his block is gone all the same.
  Checked checked = check(only_alice, 1, 1);
  EXPECT_EQ(checked.result, CR_ERR_KEY_NOT_IN_BASE);
  EXPECT_EQ(checked.id, "Bob the second signer");
  EXPECT_EQ(read_file(file_), after_alice);
  // The cut made Alice's block the last one, so the same call with k 1 now reaches her signature,
  // finds it good and removes it as well.
  checked = check(only_alice, 1, 1);
  EXPECT_EQ(checked.result, CR_OK);
  EXPECT_EQ(read_file(file_), data_);

  // Both blocks at once, neither signer known.
  write_file(file_, after_bob);
  // Cutting at k 2 takes both blocks away: 5000 + 76 + 92 = 5168 bytes go back to 5000.
  EXPECT_EQ(check(only_carol, 2, 1).result, CR_ERR_KEY_NOT_IN_BASE);
  EXPECT_EQ(read_file(file_), data_);

  // A signature that no longer matches is cut too.
  Bytes tampered = after_alice;
  // Changes the data and not the block, so the block is still found and only the signature fails.
  // The cut must keep the changed byte, since it removes the block and does not restore the data.
  tampered[0] ^= 0x20;
  write_file(file_, tampered);
  EXPECT_EQ(check(only_alice, 1, 1).result, CR_ERR_SIGNATURE);
  EXPECT_EQ(read_file(file_), Bytes(tampered.begin(), tampered.begin() + 5000));

  // Fewer blocks than asked for: nothing is cut.
  write_file(file_, after_alice);
  EXPECT_EQ(check(only_alice, 2, 1).result, CR_ERR_NO_SIGNATURE);
  EXPECT_EQ(read_file(file_), after_alice);
}

TEST_F(FileSignatures, BlocksPutByTheCallerCheckLikeSignedOnes) {
  // A signature made over the data, put into a block by hand.
  Bytes signature(64);
  int size = 64;
  ASSERT_EQ(cr_sign_buf(0, carol_.key, data_.data(), 5000, signature.data(), &size), CR_OK);
  ASSERT_EQ(cr_file_put_sign_struct(context_, file_.c_str(), signature.data(), 64, "C", 1), CR_OK);
  EXPECT_EQ(read_file(file_).size(), 5000u + 72);
  // This base is opened from memory, without a file or a context, and has to serve cr_check_file
  // like a loaded one.
  const Bytes image = signature_testing::base_image({&alice_, &carol_});
  cr_handle base = 0;
  ASSERT_EQ(cr_pkbase_open_membuf(image.data(), static_cast<int>(image.size()), 0, &base), CR_OK);
  EXPECT_EQ(check(base, 1).result, CR_OK);

  // The same through the wide form; the identifier stops at its first zero.
  const std::wstring wide = fs::path(file_).wstring();
  // Nine characters are passed, "C", a zero and "ignored", but the block comes out at 72 bytes,
  // which is 71 and an identifier of one.
  ASSERT_EQ(cr_file_put_sign_structW(context_, wide.c_str(), signature.data(), 64, "C\0ignored", 9), CR_OK);
  char id[33];
  int signature_size = 64, id_size = 33, block_length = 0;
  ASSERT_EQ(cr_file_get_sign_structW(context_, wide.c_str(), 0, signature.data(), &signature_size, id, &id_size,
                                     &block_length),
            CR_OK);
  EXPECT_STREQ(id, "C");
  EXPECT_EQ(block_length, 72);
  // Carol's block now covers Carol's first block: block 2 is the right one.
  EXPECT_EQ(check(base, 1).result, CR_ERR_SIGNATURE);
  EXPECT_EQ(check(base, 2).result, CR_OK);
}

TEST_F(FileSignatures, MissingFilesAndRefusedArguments) {
  const std::string missing = path("no such file");
  const Bytes signature(64, 7);
  EXPECT_EQ(cr_file_put_sign_struct(context_, missing.c_str(), signature.data(), 64, "abc", 3), CR_ERR_OPEN_FILE);
  EXPECT_FALSE(fs::exists(missing));  // not created by the append
  EXPECT_EQ(get_block(0, missing).result, CR_ERR_OPEN_FILE);
  EXPECT_EQ(cr_sign_file(0, alice_.key, missing.c_str()), CR_ERR_OPEN_FILE);
  EXPECT_FALSE(fs::exists(missing));
  const cr_handle base = open_base({&alice_});
  char id[33];
  int id_size = 33;
  // The check is asked to cut here, and a missing file still gives the open error.
  EXPECT_EQ(cr_check_file(context_, base, missing.c_str(), 1, 1, id, &id_size), CR_ERR_OPEN_FILE);

  // A file without blocks.
  EXPECT_EQ(get_block(0).result, CR_ERR_NO_SIGNATURE);
  EXPECT_EQ(check(base, 1).result, CR_ERR_NO_SIGNATURE);
  EXPECT_EQ(get_block(-1).result, CR_ERR_PARAM);

  // One refused call: `got` is filled while the table is built, so all the calls have run before
  // the first comparison.
  struct Case {
    const char* what;
    cr_result expected;
    cr_result got;
  };
  // One less than the 33 bytes that an identifier of 32 characters and its zero need. The refused
  // call writes the needed size back, which is compared after the loop.
  int small = 32;
  std::vector<Case> cases = {
      {"k 0", CR_ERR_PARAM, cr_check_file(context_, base, file_.c_str(), 0, 0, id, &id_size)},
      {"k 101", CR_ERR_PARAM, cr_check_file(context_, base, file_.c_str(), 101, 0, id, &id_size)},
      {"cut 2", CR_ERR_PARAM, cr_check_file(context_, base, file_.c_str(), 1, 2, id, &id_size)},
      {"no id", CR_ERR_PARAM, cr_check_file(context_, base, file_.c_str(), 1, 0, nullptr, &id_size)},
      {"no id size", CR_ERR_PARAM, cr_check_file(context_, base, file_.c_str(), 1, 0, id, nullptr)},
      {"no path", CR_ERR_PARAM, cr_check_file(context_, base, nullptr, 1, 0, id, &id_size)},
      {"id size 32", CR_ERR_BUFFER, cr_check_file(context_, base, file_.c_str(), 1, 0, id, &small)},
      {"unknown base", CR_ERR_HANDLE, cr_check_file(context_, 0, file_.c_str(), 1, 0, id, &id_size)},
      {"context as base", CR_ERR_OBJECT, cr_check_file(context_, context_, file_.c_str(), 1, 0, id, &id_size)},
      {"unknown context", CR_ERR_HANDLE, cr_check_file(0, base, file_.c_str(), 1, 0, id, &id_size)},
      {"sign without path", CR_ERR_PARAM, cr_sign_file(0, alice_.key, nullptr)},
      {"sign with a public key", CR_ERR_OBJECT, cr_sign_file(0, alice_.pubkey, file_.c_str())},
      {"put signature 63", CR_ERR_PARAM, cr_file_put_sign_struct(context_, file_.c_str(), signature.data(), 63, "a", 1)},
      {"put id length 33", CR_ERR_PARAM,
       cr_file_put_sign_struct(context_, file_.c_str(), signature.data(), 64, "a", 33)},
      {"put id starting with zero", CR_ERR_PARAM,
       cr_file_put_sign_struct(context_, file_.c_str(), signature.data(), 64, "\0abc", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(small, 33);
  EXPECT_EQ(read_file(file_), data_);  // no refused call wrote anything
}

// An empty identifier is accepted when the key is registered and refused at signing, before
// anything is appended to the file.
TEST_F(FileSignatures, KeyWithoutIdentifierCannotSign) {
  const Signer nameless = make_signer("", 9);
  EXPECT_EQ(cr_sign_file(0, nameless.key, file_.c_str()), CR_ERR_PARAM);
  EXPECT_EQ(read_file(file_), data_);
}

TEST_F(FileSignatures, ProgressComesAfterEveryPieceAndCancellingLeavesTheFile) {
  // Two full pieces of 8192000 bytes and a short one of 1000, 16385000 in all, so a whole pass
  // reports three times: at 8192000, 16384000 and 16385000.
  const int length = 2 * 8192000 + 1000;
  data_ = signature_testing::sample_data(static_cast<std::size_t>(length), 5);
  write_file(file_, data_);
  ProgressLog log;
  ASSERT_EQ(cr_set_procent_callback(context_, log_progress, &log), CR_OK);

  // cancel_at counts calls from zero: 1 cancels at the second report, so the third piece is never
  // reported.
  log.cancel_at = 1;
  EXPECT_EQ(cr_sign_file(0, alice_.key, file_.c_str()), CR_ERR_CANCELLED);
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{8192000, length}, {16384000, length}}));
  EXPECT_EQ(fs::file_size(file_), static_cast<std::uintmax_t>(length));  // nothing appended

  // Assigned in place, because the context holds the address of this object as the callback's
  // argument.
  log = ProgressLog{};
  ASSERT_EQ(cr_sign_file(0, alice_.key, file_.c_str()), CR_OK);
  EXPECT_EQ(log.calls,
            (std::vector<std::pair<int, int>>{{8192000, length}, {16384000, length}, {length, length}}));
  const Bytes signed_file = read_file(file_);

  const cr_handle base = open_base({&alice_});
  log = ProgressLog{};
  // Cancels at the third and last report, when all the bytes are hashed. Even then the result is
  // CR_ERR_CANCELLED and the block that was to be cut stays.
  log.cancel_at = 2;
  EXPECT_EQ(check(base, 1, 1).result, CR_ERR_CANCELLED);
  EXPECT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(read_file(file_), signed_file);  // nothing cut
  log.cancel_at = -1;
  EXPECT_EQ(check(base, 1, 1).result, CR_OK);
  EXPECT_EQ(fs::file_size(file_), static_cast<std::uintmax_t>(length));
  // The log is a local of this test while the context lives on until TearDown, so the callback is
  // taken off before the log goes away.
  ASSERT_EQ(cr_set_procent_callback(context_, nullptr, nullptr), CR_OK);
}

// The callback takes ints, so larger totals have to be scaled down. Up to 2000000000 both numbers
// pass unchanged; one more and both are divided by 10000000, rounding down: 8192000 becomes 0 and
// 2000000001 becomes 200. The last call, with 5368709220 for both, gives 536 of 536, so a finished
// pass still shows equal numbers.
TEST(FileProgress, TotalsBeyondTwoBillionAreReportedInTenMillions) {
  ProgressLog log;
  const core::Progress progress{log_progress, &log};
  EXPECT_FALSE(progress.cancelled(8192000, 2000000000));
  EXPECT_FALSE(progress.cancelled(8192000, 2000000001));
  EXPECT_FALSE(progress.cancelled(5368709120 + 100, 5368709120 + 100));
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{8192000, 2000000000}, {0, 200}, {536, 536}}));
}

#ifdef _WIN32
using NativeFile = HANDLE;
// Opened for reading and writing, since signing through a handle hashes the contents and then
// appends to the same file. OPEN_EXISTING makes a missing file an error instead of creating it.
NativeFile open_native(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}
void* as_argument(NativeFile file) { return file; }
void close_native(NativeFile file) { CloseHandle(file); }
#else
using NativeFile = int;
NativeFile open_native(const std::wstring& path) { return open(fs::path(path).c_str(), O_RDWR); }
// The descriptor's number travels in the pointer itself, so the pointer must not be dereferenced.
void* as_argument(NativeFile file) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(file)); }
void close_native(NativeFile file) { close(file); }
#endif

TEST_F(FileSignatures, OpenHandlesAreHashedFromTheStartAndSignedAtTheEnd) {
  const NativeFile file = open_native(fs::path(file_).wstring());
  // One test serves both systems: INVALID_HANDLE_VALUE on Windows and a failed open elsewhere both
  // become the pointer value -1.
  ASSERT_NE(as_argument(file), reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)));
  EXPECT_EQ(cr_sign_hfile(0, carol_.key, as_argument(file)), CR_OK);
  // The handle is not rewound between the calls. Alice's signature has to cover the data and
  // Carol's block, so hashing must start from the beginning wherever the first call left the
  // position.
  EXPECT_EQ(cr_sign_hfile(0, alice_.key, as_argument(file)), CR_OK);
  close_native(file);
  const cr_handle base = open_base({&alice_, &carol_});
  EXPECT_EQ(check(base, 1).id, "Alice");
  EXPECT_EQ(check(base, 1).result, CR_OK);
  EXPECT_EQ(check(base, 2).result, CR_OK);
  EXPECT_EQ(read_file(file_).size(), 5000u + 72 + 76);

  // Descriptor 0 also becomes a null pointer here, so on POSIX systems standard input cannot be
  // signed through this call.
  EXPECT_EQ(cr_sign_hfile(0, alice_.key, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_sign_hfile(0, alice_.key, reinterpret_cast<void*>(static_cast<std::intptr_t>(-1))), CR_ERR_PARAM);
  EXPECT_EQ(cr_sign_hfile(0, 0, as_argument(file)), CR_ERR_HANDLE);
}

TEST_F(FileSignatures, WideNamesReachTheSameFiles) {
  // Built by hand: the test's locale may not convert wide names.
  const std::wstring wide = folder_.wide() + L"/\u043f\u043b\u0430\u0442\u0451\u0436.dat";
  // The same name as `wide`, written as UTF-8. The file is created and read under this one and
  // signed and checked under the other, so the sizes agree only if both reach one file.
  const fs::path same = fs::u8path(folder_.path().u8string() + u8"/\u043f\u043b\u0430\u0442\u0451\u0436.dat");
  write_file(same, data_);
  const cr_handle base = open_base({&bob_});
  ASSERT_EQ(cr_sign_fileW(0, bob_.key, wide.c_str()), CR_OK);
  EXPECT_EQ(read_file(same).size(), data_.size() + 92);
  char id[33];
  int id_size = sizeof id;
  EXPECT_EQ(cr_check_fileW(context_, base, wide.c_str(), 1, 1, id, &id_size), CR_OK);
  EXPECT_STREQ(id, "Bob the second signer");
  EXPECT_EQ(read_file(same), data_);
}

// A sparse file a little over 5 GiB: blocks are written and read at its end
// and the file is cut back there, without hashing it.
TEST_F(FileSignatures, BlocksAtTheEndOfAFileBeyond4GiB) {
  // 5368709243 bytes, more than 32 bits can hold, so an offset cut to 32 bits anywhere on the way
  // would miss the end of the file.
  const std::uint64_t length = (5ull << 30) + 123;
  {
    std::FILE* file = std::fopen(file_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  std::error_code error;
  // Lengthening the empty file sets its size without writing data where the file system supports
  // sparse files. Where it fails, the test is skipped, not failed.
  fs::resize_file(file_, length, error);
  if (error) GTEST_SKIP() << "no sparse file of 5 GiB here: " << error.message();

  // Filler bytes, not real signatures. They serve because putting and reading a block do not check
  // it, and two different fillers show which block was read.
  const Bytes first(64, 0x11), second(64, 0x22);
  ASSERT_EQ(cr_file_put_sign_struct(context_, file_.c_str(), first.data(), 64, "older", 5), CR_OK);
  ASSERT_EQ(cr_file_put_sign_struct(context_, file_.c_str(), second.data(), 64, "newer", 5), CR_OK);
  EXPECT_EQ(fs::file_size(file_), length + 2 * 76);
  const BlockRead newer = get_block(0);
  ASSERT_EQ(newer.result, CR_OK);
  EXPECT_EQ(newer.id, "newer");
  EXPECT_EQ(newer.signature, second);
  const BlockRead older = get_block(newer.block_length);
  ASSERT_EQ(older.result, CR_OK);
  EXPECT_EQ(older.id, "older");
  EXPECT_EQ(older.signature, first);

  core::PathFile file(fs::path(file_).wstring(), "rb");
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.length(), static_cast<std::int64_t>(length + 2 * 76));
  file.close();
  // The second argument is the size to keep, not the number of bytes to remove: length + 76 drops
  // the newer block and keeps the older one.
  EXPECT_EQ(core::cut_file(fs::path(file_).wstring(), static_cast<std::int64_t>(length + 76)), CR_OK);
  EXPECT_EQ(fs::file_size(file_), length + 76);
  EXPECT_EQ(get_block(0).id, "older");
  // Never lengthened: a file shorter than the cut stays as it is.
  EXPECT_EQ(core::cut_file(fs::path(file_).wstring(), static_cast<std::int64_t>(length + 77)), CR_ERR_WRITE_FILE);
  EXPECT_EQ(fs::file_size(file_), length + 76);
  EXPECT_EQ(core::cut_file(wpath("missing"), 0), CR_ERR_OPEN_FILE);
  fs::remove(file_);
}

// A block that cannot be written whole (the write fails after half of it)
// is taken back: the signed bytes stay as they were and 47 comes back, for
// files signed by path, blocks put by path and files the caller opened.
TEST_F(FileSignatures, ABlockWrittenInPartIsTakenBack) {
  const Bytes signature(64, 0x5A);
  // Three ways to append a block, as functions of one shape so that the same table of faults runs
  // over each.
  const std::function<int()> operations[] = {
      [&] { return cr_sign_file(0, alice_.key, file_.c_str()); },
      [&] { return cr_file_put_sign_struct(context_, file_.c_str(), signature.data(), 64, "C", 1); },
      [&] {
        // Opened and closed within the operation, so no handle is left open when the file is read
        // back or written anew for another run.
        const NativeFile file = open_native(fs::path(file_).wstring());
        const cr_result result = cr_sign_hfile(0, carol_.key, as_argument(file));
        close_native(file);
        return result;
      },
  };
  for (const auto& operation : operations) {
    file_faults::run_table(
        {platform::FileStep::write}, [&] { write_file(file_, data_); }, operation,
        [&](const file_faults::Fault& fault, int result) {
          EXPECT_EQ(result, CR_ERR_WRITE_FILE) << file_faults::describe(fault);
          EXPECT_EQ(read_file(file_), data_) << file_faults::describe(fault);
        });
    // The file has grown by the end of the table, so the operation does append a block when no
    // write fails, and the unchanged contents above are not those of a call that never writes.
    EXPECT_GT(read_file(file_).size(), data_.size());
  }
}

}  // namespace
