// The natives as the core library exports them, called through a JNIEnv
// test double: this runs where no Java virtual machine does (the Windows
// build under Wine) as well as natively. Wide paths, the banner, the hash,
// the checks before the core, and a JNI call that raises.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cr_api.h"
#include "jni_double.h"
#include "platform/library.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

#if defined(_WIN32) && !defined(_WIN64)
// The 32-bit Windows build loads this library; a 64-bit Windows build and a native build elsewhere
// take the other name below.
const wchar_t core_library[] = L"zarn_adm.dll";
#else
const wchar_t core_library[] = L"zarn_viz64.dll";
#endif

// The library is loaded anew for each test and called through one JNIEnv double per test. TearDown
// checks for leftovers, so a test fails when a native it called kept elements, characters or local
// references, even if it says nothing about them itself.
class JniDouble : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = platform::load_library(platform::program_directory() + core_library);
    // A fatal failure here makes gtest skip the test body, so no test calls through a null library
    // handle.
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    // This runs before the library is freed and after the whole test body, so it also covers
    // natives called late, such as cr_uninit.
    EXPECT_EQ(java_.leftovers(), "");
    platform::free_library(library_);
  }

  // The native of a cr_ function, found by its exported name.
  template <typename Function>
  Function native(const char* cr_name) {
    // In an exported JNI name a plain underscore separates the parts, so one that belongs to the
    // method name is written "_1". For example "cr_hash_open" becomes
    // "Java_torvex_Zarn4_cr_1hash_1open".
    std::string name = "Java_torvex_Zarn4_";
    for (const char* c = cr_name; *c != '\0'; ++c) name += *c == '_' ? std::string("_1") : std::string(1, *c);
    auto found = reinterpret_cast<Function>(platform::library_symbol(library_, name.c_str()));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The mangled name goes into the message.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  template <typename Function>
  Function core(const char* name) {
    // The plain export of the same library, without the Java prefix: tests use it to get the
    // answer the native has to match.
    return reinterpret_cast<Function>(platform::library_symbol(library_, name));
  }

  // Opens a context through the cr_init native, with empty strings and null arrays, and returns
  // the handle the native stored in the long array. The caller hands it back to uninit before the
  // test ends.
  jlong context() {
    using Init = jint(JNICALL*)(JNIEnv*, jclass, jint, jstring, jstring, jstring, jbyteArray, jintArray, jintArray,
                                jlongArray);
    jlongArray out = java_.longs(1);
    jintArray flags = java_.ints(1, -1);
    EXPECT_EQ(native<Init>("cr_init")(java_.env(), nullptr, 0, java_.string(u""), java_.string(u""),
                                      java_.string(u""), nullptr, nullptr, flags, out),
              0);
    // The array started at -1, so a different value shows that the native copied its result back
    // into the Java array.
    EXPECT_NE(java_.object(flags).ints[0], -1);
    return java_.object(out).longs[0];
  }
  void uninit(jlong handle) {
    using Uninit = jint(JNICALL*)(JNIEnv*, jclass, jlong);
    EXPECT_EQ(native<Uninit>("cr_uninit")(java_.env(), nullptr, handle), 0);
  }

  jni_double::Env java_;
  platform::LibraryHandle library_ = nullptr;
};

using HashOpen = jint(JNICALL*)(JNIEnv*, jclass, jlongArray);
using HashCalc = jint(JNICALL*)(JNIEnv*, jclass, jlong, jbyteArray, jint);
using HashReturn = jint(JNICALL*)(JNIEnv*, jclass, jlong, jbyteArray, jintArray);
using HashClose = jint(JNICALL*)(JNIEnv*, jclass, jlong);

TEST_F(JniDouble, HashThroughTheNativesEqualsTheExports) {
  const Bytes data = {'a', 'b', 'c', 0xD0, 0x81};
  jlongArray handle = java_.longs(1);
  ASSERT_EQ(native<HashOpen>("cr_hash_open")(java_.env(), nullptr, handle), 0);
  const jlong hash = java_.object(handle).longs[0];
  ASSERT_NE(hash, 0);
  // The length is passed apart from the array and is the full size here: three letters and two
  // bytes above 0x7F, which would show a signed byte going wrong.
  EXPECT_EQ(native<HashCalc>("cr_hash_calc")(java_.env(), nullptr, hash, java_.bytes(data), 5), 0);
  jbyteArray digest = java_.bytes(Bytes(32));
  // The element goes in as 0 and the call is still expected to succeed, so the room is judged by
  // the digest array and not by this number. The plain export further down gets 32 in its size
  // argument instead.
  jintArray size = java_.ints(1);
  EXPECT_EQ(native<HashReturn>("cr_hash_return")(java_.env(), nullptr, hash, digest, size), 0);
  EXPECT_EQ(java_.object(size).ints[0], 32);
  EXPECT_EQ(native<HashClose>("cr_hash_close")(java_.env(), nullptr, hash), 0);

  using Open = int (*)(cr_handle*);
  using Calc = int (*)(cr_handle, const void*, int);
  using Return = int (*)(cr_handle, void*, int*);
  using Close = int (*)(cr_handle);
  cr_handle h = 0;
  ASSERT_EQ(core<Open>("cr_hash_open")(&h), 0);
  EXPECT_EQ(core<Calc>("cr_hash_calc")(h, data.data(), 5), 0);
  Bytes expected(32);
  int expected_size = 32;
  EXPECT_EQ(core<Return>("cr_hash_return")(h, expected.data(), &expected_size), 0);
  core<Close>("cr_hash_close")(h);
  // Both digests come from the same five bytes, one through Java arrays and one through plain
  // pointers, so a difference can only come from the binding.
  EXPECT_EQ(java_.bytes_of(digest), expected);
}

TEST_F(JniDouble, ArgumentsThatDoNotFitAnswer49AndTouchNothing) {
  // An array without elements has no place for the handle, and neither has a null one; both are
  // answered with 49.
  jlongArray empty = java_.longs(0);
  EXPECT_EQ(native<HashOpen>("cr_hash_open")(java_.env(), nullptr, empty), 49);
  EXPECT_EQ(native<HashOpen>("cr_hash_open")(java_.env(), nullptr, nullptr), 49);
  jlongArray handle = java_.longs(1);
  ASSERT_EQ(native<HashOpen>("cr_hash_open")(java_.env(), nullptr, handle), 0);
  const jlong hash = java_.object(handle).longs[0];
  const Bytes data(8, 0x11);
  jbyteArray array = java_.bytes(data);
  // The array holds 8 bytes, so 9 reads one past its end and -1 is no length at all. Both are
  // refused, and the hash handle stays usable for the calls after them.
  EXPECT_EQ(native<HashCalc>("cr_hash_calc")(java_.env(), nullptr, hash, array, 9), 49);
  EXPECT_EQ(native<HashCalc>("cr_hash_calc")(java_.env(), nullptr, hash, array, -1), 49);
  // A short digest array is the core's own 49, with the size it needs.
  jbyteArray short_digest = java_.bytes(Bytes(16, 0x77));
  // The 5 is a marker: it has to be overwritten with 32, the size needed, although the call itself
  // fails.
  jintArray size = java_.ints(1, 5);
  EXPECT_EQ(native<HashReturn>("cr_hash_return")(java_.env(), nullptr, hash, short_digest, size), 49);
  EXPECT_EQ(java_.object(size).ints[0], 32);
  // The fill of 0x77 would show a digest that was partly written before the refusal.
  EXPECT_EQ(java_.bytes_of(short_digest), Bytes(16, 0x77));
  jintArray untouched = java_.ints(1, 5);
  // The digest array is large enough here; it is the empty size array, with no element to receive
  // the size, that makes the call fail.
  EXPECT_EQ(native<HashReturn>("cr_hash_return")(java_.env(), nullptr, hash, java_.bytes(Bytes(32)), java_.ints(0)),
            49);
  EXPECT_EQ(java_.object(untouched).ints[0], 5);
  EXPECT_EQ(native<HashClose>("cr_hash_close")(java_.env(), nullptr, hash), 0);
  // The input array went through two refused calls and must still hold its bytes.
  EXPECT_EQ(java_.bytes_of(array), data);
}

TEST_F(JniDouble, BannerAndTextsFillTheStringBuffer) {
  using Version = jint(JNICALL*)(JNIEnv*, jclass, jobject);
  // The buffer starts with text of its own, so the comparison below fails if the native appends to
  // it instead of replacing it.
  jobject banner = java_.string_buffer(u"old text");
  ASSERT_EQ(native<Version>("cr_get_version_info")(java_.env(), nullptr, banner), 0);
  char expected[100] = {};
  // Goes in as the room in the buffer, 100 bytes.
  int size = sizeof expected;
  using CoreVersion = int (*)(char*, int*);
  ASSERT_EQ(core<CoreVersion>("cr_get_version_info")(expected, &size), 0);
  const std::u16string got = java_.object(banner).chars;
  ASSERT_EQ(got.size(), std::string(expected).size());
  // Each UTF-16 unit is narrowed to one char, which matches only while the banner has one unit per
  // byte. The size check before it stops the test when the lengths differ.
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string(expected));
  EXPECT_EQ(native<Version>("cr_get_version_info")(java_.env(), nullptr, nullptr), 49);

  // An invalid key's identifier: the core's code and an empty StringBuffer.
  using GetId = jint(JNICALL*)(JNIEnv*, jclass, jlong, jlong, jobject);
  // Text left from earlier use must be gone after the call even though the call fails.
  jobject id = java_.string_buffer(u"stale");
  const jlong context_handle = context();
  // The context is a live one, so the 33 is about the key handle 0x1234, which was never opened.
  EXPECT_EQ(native<GetId>("cr_elgkey_getid")(java_.env(), nullptr, context_handle, 0x1234, id), 33);
  EXPECT_EQ(java_.object(id).chars, u"");
  uninit(context_handle);
}

TEST_F(JniDouble, WidePathsAreTakenAsUtf16) {
  testing_support::TestFolder folder("jni-double");
  // The Cyrillic letters and the two signs take one UTF-16 unit each but two or three bytes in
  // UTF-8, so a native that mixes up units and bytes opens another name.
  const std::u16string name = u"\u0441\u0447\u0451\u0442 \u2116 1 \u20AC.txt";  // счёт № 1 €.txt
  const fs::path source = folder.path() / fs::path(std::u16string(name));
  // The stream on the next line lives only inside its braces, so the file is written out and
  // closed before the native opens it.
  const std::string text(3000, 'x');
  { std::ofstream(source, std::ios::binary) << text; }
  std::u16string folder16 = folder.path().u16string() + u"/";
  using FileW = jint(JNICALL*)(JNIEnv*, jclass, jlong, jstring, jstring);
  const jlong context_handle = context();
  EXPECT_EQ(native<FileW>("cr_file_compressW")(java_.env(), nullptr, context_handle,
                                               java_.string(folder16 + name), java_.string(folder16 + u"packed")),
            0);
  // The output gets a name of its own, so the text compared below is read from the unpacked file
  // and not from the source.
  EXPECT_EQ(native<FileW>("cr_file_uncompressW")(java_.env(), nullptr, context_handle,
                                                 java_.string(folder16 + u"packed"),
                                                 java_.string(folder16 + u"\u0441\u043D\u043E\u0432\u0430")),
            0);
  std::ifstream back(folder.path() / fs::path(std::u16string(u"\u0441\u043D\u043E\u0432\u0430")), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), text);
  // Over 1024 characters a path is refused before the core sees it.
  const std::u16string long_path = folder16 + std::u16string(1025 - folder16.size(), u'a');
  // The folder counts towards the limit: with a folder part of 40 characters 985 letters are
  // added, 1025 in all, one more than is accepted.
  EXPECT_EQ(native<FileW>("cr_file_compressW")(java_.env(), nullptr, context_handle, java_.string(long_path),
                                               java_.string(folder16 + u"other")),
            32);
  // The refusal must come before the destination is created.
  EXPECT_FALSE(fs::exists(folder.path() / "other"));
  uninit(context_handle);
}

TEST_F(JniDouble, ARaisedJniCallAnswers1AndLeavesNothingPending) {
  jlongArray handle = java_.longs(1);
  ASSERT_EQ(native<HashOpen>("cr_hash_open")(java_.env(), nullptr, handle), 0);
  const jlong hash = java_.object(handle).longs[0];
  // With nothing skipped the next GetByteArrayElements fails, which is the one for the data array
  // of this call.
  java_.fail_elements();
  EXPECT_EQ(native<HashCalc>("cr_hash_calc")(java_.env(), nullptr, hash, java_.bytes(Bytes(4)), 4), 1);
  // The native has to clear the exception itself; the returned 1 is what tells the caller.
  EXPECT_FALSE(java_.exception_pending());
  // The second array of a call fails after the first was taken: the first
  // is still given back, and the core is not called (else 33 for the
  // handles).
  using CheckHash = jint(JNICALL*)(JNIEnv*, jclass, jlong, jlong, jbyteArray, jint, jbyteArray, jint);
  // One array is let through: the counter becomes 2, so the 32-byte array is obtained and the
  // 64-byte one fails.
  java_.fail_elements(1);
  EXPECT_EQ(native<CheckHash>("cr_check_hash")(java_.env(), nullptr, 0, 0, java_.bytes(Bytes(32)), 32,
                                               java_.bytes(Bytes(64)), 64),
            1);
  // Checked here as well as in TearDown, so that a leftover is tied to this call and not to the
  // close after it.
  EXPECT_EQ(java_.leftovers(), "");
  EXPECT_EQ(native<HashClose>("cr_hash_close")(java_.env(), nullptr, hash), 0);
}

}  // namespace
