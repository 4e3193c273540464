// Library contexts through the exports: cr_init's modes, argument rules,
// flags, parameter-set names and ROM identifier; cr_uninit's release walk;
// the parameters, the progress callback and the version text. Carriers are
// simulated.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/api/tests/test_objects.h"
#include "core/carrier/token.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "platform/lock.h"
#include "testing/carrier_fixture.h"

namespace {

using carrier_test::bytes;
using carrier_test::rom_of;

// Drives the context exports as a caller would, then looks inside the resulting cr_context and the
// library's global state to confirm what each call did. The fixture starts the library, simulates
// the carrier a test asks for, and releases at teardown the contexts made through its init
// wrapper. Larger tests walk a table of cases, while the rest follow one context through a
// sequence of calls. The last-context handle, the handle table, the token count and the
// initialised flag are shared by the process, so the tests depend on contexts being released and
// on the flag being restored.
const std::vector<std::uint8_t> tablet_serial = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

enum class Carrier { none, reader, token };

// SetUp and TearDown must stay repeatable as a pair within one test, because the cr_init table
// test calls them itself between cases.
class Contexts : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(core::library_startup());
  }
  void TearDown() override {
    // The flag goes back first because cr_uninit answers CR_ERR_NOT_INIT while it is false, which
    // would leave the contexts open. SetAndGetParam ends with the flag false and relies on this.
    core::set_library_initialised_for_tests(true);
    // Contexts are released before the simulated carriers are torn down. Entries zeroed by
    // forget() only earn CR_ERR_HANDLE, and the results are ignored.
    for (cr_handle handle : opened_) cr_uninit(handle);
    SimTest::TearDown();
  }

  // Call this before cr_init, which looks for the carrier during the call. The short names tie the
  // pieces together: "t" links the tablet to reader 1, and "tok" links the ROM to the reader list
  // entry.
  void set_up(Carrier carrier) {
    if (carrier == Carrier::reader) {
      add_tablet("t", 0x0C, tablet_serial);
      install_reader(1, "t");
    } else if (carrier == Carrier::token) {
      add_carrier_rom("tok", bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
      set_pcsc_readers("AMICON Token 0|tok\n");
    }
  }

  // cr_init; the context, when made, is released at the end of the test.
  cr_result init(int mode, const char* gk, const char* uz, const char* password, cr_handle* handle,
                 int* flags = nullptr, char* name = nullptr, int* length = nullptr) {
    // cr_init refuses a null flags pointer with CR_ERR_PARAM, so tests that do not care about the
    // flags get a local to write into.
    int ignored = -1;
    cr_result result = cr_init(mode, gk, uz, password, name, length, flags ? flags : &ignored, handle);
    // The handle decides, not the result: cr_init can return an error and still make a context,
    // for example CR_ERR_NO_TM_DRIVER with null paths. Callers should pass in 0, since a non-zero
    // value that cr_init leaves alone is recorded as if it were a context.
    if (*handle != 0) opened_.push_back(*handle);
    return result;
  }

  // Needed after a test releases a context itself, so that teardown does not release the same
  // handle again. The entry is zeroed in place, and cr_uninit refuses 0.
  void forget(cr_handle handle) {
    for (auto& h : opened_)
      if (h == handle) h = 0;
  }

  static cr_context* context_of(cr_handle handle) {
    // The lock covers the lookup only. The returned pointer is used after it is let go, so it is
    // good only until the context is released. The cast checks no handle kind, so pass context
    // handles only.
    platform::LockGuard guard(core::table_lock());
    return static_cast<cr_context*>(core::handle_table().find(handle));
  }

  std::vector<cr_handle> opened_;
};

// The result and the context field are separate expectations, because several rows expect an error
// together with a usable handle.
struct InitCase {
  const char* what;
  Carrier carrier;
  int mode;
  const char* gk;
  const char* uz;
  const char* password;
  cr_result result;
  bool context;
  int flags;  // without the generator bit
};

TEST_F(Contexts, InitByModeCarrierAndArguments) {
  const InitCase cases[] = {
      {"empty paths and password", Carrier::none, 0, "", "", "", CR_OK, true, 0},
      {"bit 7 ignored", Carrier::none, 128, "", "", "", CR_OK, true, 0},
      {"no paths: no main key", Carrier::none, 0, nullptr, nullptr, "", CR_ERR_NO_TM_DRIVER, true, 0},
      {"no paths, no password", Carrier::none, 0, nullptr, nullptr, nullptr, CR_ERR_PASSWORD, false, 0},
      {"test main key", Carrier::none, 0, "test", "test", "", CR_OK, true, CR_INIT_FLAG_MAIN_KEY},
      {"Test is a file name", Carrier::none, 0, "test", "Test", "", CR_ERR_READ_UZ, true, 0},
      {"one path only", Carrier::none, 0, "test", nullptr, "", CR_ERR_PARAM, false, 0},
      {"files without a password", Carrier::none, 0, "", "", nullptr, CR_ERR_PARAM, false, 0},
      {"password without files", Carrier::none, 0, nullptr, nullptr, "x", CR_ERR_PARAM, false, 0},
      {"mode 3", Carrier::none, 3, "", "", "", CR_ERR_PARAM, false, 0},
      {"mode 5", Carrier::none, 5, "", "", "", CR_ERR_PARAM, false, 0},
      {"mode -1", Carrier::none, -1, "", "", "", CR_ERR_PARAM, false, 0},
      {"mode 4", Carrier::none, 4, "", "", "", CR_ERR_NO_TM_DRIVER, false, 0},
      {"mode 4 with bit 7", Carrier::none, 132, "", "", "", CR_ERR_NO_TM_DRIVER, false, 0},
      {"touch memory, nothing there", Carrier::none, 1, "", "", "", CR_ERR_NO_TM_DRIVER, false, 0},
      {"touch memory, reader", Carrier::reader, 1, "", "", "", CR_OK, true, CR_INIT_FLAG_TOUCH_MEMORY},
      {"touch memory, token", Carrier::token, 1, "", "", "", CR_OK, true,
       CR_INIT_FLAG_TOUCH_MEMORY | CR_INIT_FLAG_TOKEN},
      {"touch memory, files without password", Carrier::reader, 1, "", "", nullptr, CR_ERR_PARAM, false, 0},
      {"touch memory, test key", Carrier::reader, 1, "test", "test", "", CR_OK, true,
       CR_INIT_FLAG_TOUCH_MEMORY | CR_INIT_FLAG_MAIN_KEY},
      {"touch memory, empty tablet", Carrier::reader, 1, nullptr, nullptr, "", CR_ERR_READ_GK, true,
       CR_INIT_FLAG_TOUCH_MEMORY},
      {"token, none", Carrier::none, 2, "", "", "", CR_ERR_NO_TM_DRIVER, false, 0},
      {"token", Carrier::token, 2, "", "", "", CR_OK, true, CR_INIT_FLAG_TOKEN},
      {"token, files without password", Carrier::token, 2, "", "", nullptr, CR_ERR_PARAM, false, 0},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once, so each row first tears down the previous state
    // and then builds its own. The framework's final TearDown matches the last row's SetUp.
    TearDown();
    opened_.clear();
    SetUp();
    set_up(c.carrier);
    // Neither starting value is one that cr_init is expected to produce here, so an output left
    // untouched can be told from one that was set to 0.
    int flags = -1;
    cr_handle handle = 12345;
    cr_result result = init(c.mode, c.gk, c.uz, c.password, &handle, &flags);
    EXPECT_EQ(result, c.result);
    // Clearing bit 7 turns 128 into 0 and 132 into 4, so only the mode 5 row comes in here. Mode
    // -1 becomes -129 and takes the ordinary path below, where the handle must have been set to 0.
    if ((c.mode & ~0x80) >= 5) {
      // Refused before anything is written: handle and last context stay.
      EXPECT_EQ(handle, 12345);
      // The flags went in as -1, so they are cleared even on this path.
      EXPECT_EQ(flags, 0);
      handle = 0;
      // init() saw a non-zero handle and recorded 12345, which is no context. Dropping it keeps
      // teardown from passing it to cr_uninit.
      forget(12345);
      continue;
    }
    EXPECT_EQ(handle != 0, c.context);
    // This holds for failures too: when no context is made, both the handle and the last context
    // are 0.
    EXPECT_EQ(core::last_context().load(), handle);
    // For a parameter error in a non-zero mode the flags are left unchecked. Mode 0 rows with the
    // same error go on and must show flags of 0.
    if (c.result == CR_ERR_PARAM && c.mode != 0) continue;
    EXPECT_EQ(flags & ~CR_INIT_FLAG_GENERATOR, c.flags);
    if (handle != 0) {
      cr_context* context = context_of(handle);
      ASSERT_NE(context, nullptr);
      // CR_OK alone does not mean a main key: empty paths succeed with main_key_loaded at 0, while
      // "test" paths set it to 1.
      EXPECT_EQ(context->main_key_loaded, (c.flags & CR_INIT_FLAG_MAIN_KEY) ? 1 : 0);
      // The stored mode has lost bit 7, so a context made with mode 128 holds 0.
      EXPECT_EQ(context->mode, c.mode & 0x7F);
    }
  }
}

TEST_F(Contexts, InitRefusesMissingOutputs) {
  int flags = 7;
  cr_handle handle = 5;
  // cr_init is called directly because the init() wrapper replaces null flags and dereferences the
  // handle pointer.
  EXPECT_EQ(cr_init(0, "", "", "", nullptr, nullptr, nullptr, &handle), CR_ERR_PARAM);
  EXPECT_EQ(handle, 5);
  EXPECT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(flags, 7);  // nothing written before the check
}

TEST_F(Contexts, KeptContextCopiesThePathsAndPassword) {
  std::string gk = "test";
  std::string uz = "test";
  std::string password = "";
  cr_handle handle = 0;
  ASSERT_EQ(init(0, gk.c_str(), uz.c_str(), password.c_str(), &handle), CR_OK);
  // Had the context kept the caller's pointer, gk_path would now read "Xest".
  gk[0] = 'X';
  cr_context* context = context_of(handle);
  ASSERT_NE(context, nullptr);
  EXPECT_STREQ(context->gk_path, "test");
  EXPECT_STREQ(context->uz_path, "test");
  EXPECT_STREQ(context->password, "");
  EXPECT_GT(context->sbox_copy.size, 0);
  // No name was passed, so 2 is the default set. This is the internal number, not the letter that
  // cr_get_param reports.
  EXPECT_EQ(context->param_set, 2);
}

struct NameCase {
  const char* name;
  int length;
  int letter;
  bool recognised;
};

// The exact length counts the terminating zero: the CryptoPro-A name has 38 characters and needs
// 39, the XchA name has 41 and needs 42. A wrong length or an unknown name is no error; cr_init
// succeeds and the context uses set B.
TEST_F(Contexts, ParameterSetNamesNeedTheirExactLength) {
  const NameCase cases[] = {
      {"id-GostR3410-2001-CryptoPro-A-ParamSet", 39, 'A', true},
      {"id-GostR3410-2001-CryptoPro-B-ParamSet", 39, 'B', true},
      {"id-GostR3410-2001-CryptoPro-C-ParamSet", 39, 'C', true},
      {"id-GostR3410-2001-CryptoPro-XchA-ParamSet", 42, 'X', true},
      {"id-GostR3410-2001-CryptoPro-XchB-ParamSet", 42, 'Y', true},
      {"id-GostR3410-2001-CryptoPro-A-ParamSet", 38, 'B', false},
      {"id-GostR3410-2001-CryptoPro-XchA-ParamSet", 41, 'B', false},
      {"id-GostR3410-2001-CryptoPro-D-ParamSet", 39, 'B', false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
    // The name goes in a writable buffer because the parameter works both ways: with a carrier
    // present, cr_init may write into it.
    char buffer[64] = {};
    std::strcpy(buffer, c.name);
    int length = c.length;
    cr_handle handle = 0;
    ASSERT_EQ(init(0, "", "", "", &handle, nullptr, buffer, &length), CR_OK);
    int letter = 0;
    ASSERT_EQ(cr_get_param(handle, CR_PARAM_PARAMSET, &letter), CR_OK);
    EXPECT_EQ(letter, c.letter);
    // Recognised: the length becomes 0. Not: no carrier, so nothing is written.
    EXPECT_EQ(length, c.recognised ? 0 : c.length);
    EXPECT_STREQ(buffer, c.name);
  }
}

TEST_F(Contexts, CarrierRomIdentifierComesBackInTheNameBuffer) {
  set_up(Carrier::reader);
  const std::vector<std::uint8_t> rom = rom_of(0x0C, tablet_serial);

  // An XchA name with its exact length picks the set and reads nothing.
  char name[64] = "id-GostR3410-2001-CryptoPro-XchA-ParamSet";
  int length = 42;
  cr_handle handle = 0;
  ASSERT_EQ(init(1, "", "", "", &handle, nullptr, name, &length), CR_OK);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(name, "id-GostR3410-2001-CryptoPro-XchA-ParamSet");

  // One character short: set B, and the carrier's ROM identifier.
  length = 41;
  // Length 41 now serves as the buffer's capacity. The eight identifier bytes fit, so they
  // overwrite the start of the name and the length becomes 8. They are raw bytes, not text, hence
  // the comparison by range.
  cr_handle second = 0;
  ASSERT_EQ(init(1, "", "", "", &second, nullptr, name, &length), CR_OK);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(std::vector<std::uint8_t>(name, name + 8), std::vector<std::uint8_t>(rom.begin(), rom.end()));
  int letter = 0;
  ASSERT_EQ(cr_get_param(second, CR_PARAM_PARAMSET, &letter), CR_OK);
  EXPECT_EQ(letter, 'B');

  // A buffer too small: 49 with the size, the context still made.
  char small[4] = {};
  length = 4;
  cr_handle third = 0;
  // An error here must not be taken as "no context": the caller still owns the third handle and
  // has to release it.
  EXPECT_EQ(init(1, "", "", "", &third, nullptr, small, &length), CR_ERR_BUFFER);
  EXPECT_EQ(length, 8);
  EXPECT_NE(third, 0);

  // Length 0: no read at all.
  length = 0;
  // With a length of 0 a null name pointer is accepted as well.
  cr_handle fourth = 0;
  EXPECT_EQ(init(1, "", "", "", &fourth, nullptr, nullptr, &length), CR_OK);
}

TEST_F(Contexts, LastContextFollowsInitAndUninit) {
  cr_handle first = 0;
  cr_handle second = 0;
  ASSERT_EQ(init(0, "", "", "", &first), CR_OK);
  ASSERT_EQ(init(0, "", "", "", &second), CR_OK);
  EXPECT_EQ(core::last_context().load(), second);
  EXPECT_EQ(cr_uninit(first), CR_OK);
  forget(first);
  EXPECT_EQ(core::last_context().load(), second);  // another context's release leaves it
  EXPECT_EQ(cr_uninit(second), CR_OK);
  forget(second);
  EXPECT_EQ(core::last_context().load(), 0);

  ASSERT_EQ(init(0, "", "", "", &first), CR_OK);
  cr_handle none = 0;
  // Mode 3 clears the last context although the first one is still open. Mode 5 differs, as the
  // table test shows: it leaves the last context alone.
  EXPECT_EQ(init(3, "", "", "", &none), CR_ERR_PARAM);
  EXPECT_EQ(core::last_context().load(), 0);  // a failed cr_init clears it
}

TEST_F(Contexts, UninitCountsTheContextsObjectsAndOnlyThose) {
  cr_handle handle = 0;
  cr_handle other = 0;
  ASSERT_EQ(init(0, "", "", "", &handle), CR_OK);
  ASSERT_EQ(init(0, "", "", "", &other), CR_OK);
  cr_context* context = context_of(handle);
  cr_context* other_context = context_of(other);
  int released = 0;
  int other_released = 0;
  {
    // Objects are added to the table under its lock. They are allocated here but not deleted here,
    // because cr_uninit of the owning context releases them.
    platform::LockGuard guard(core::table_lock());
    core::handle_table().add(new core_test::OwnedObject(context, &released), CR_HANDLE_ELGKEY);
    core::handle_table().add(new core_test::OwnedObject(context, &released), CR_HANDLE_NETKEY);
    core::handle_table().add(new core_test::OwnedObject(context, &released), CR_HANDLE_PKBASE);
    core::handle_table().add(new core_test::OwnedObject(other_context, &other_released), CR_HANDLE_ELGKEY);
  }
  // A result above CR_OPEN_OBJECTS still means the context is gone: three objects were released
  // with it, and the second cr_uninit below finds no handle. The fourth object belongs to the
  // other context and is untouched until that one is released.
  EXPECT_EQ(cr_uninit(handle), CR_OPEN_OBJECTS + 3);
  forget(handle);
  EXPECT_EQ(released, 3);
  EXPECT_EQ(other_released, 0);
  EXPECT_EQ(cr_uninit(handle), CR_ERR_HANDLE);
  EXPECT_EQ(cr_uninit(other), CR_OPEN_OBJECTS + 1);
  forget(other);
  EXPECT_EQ(other_released, 1);
}

TEST_F(Contexts, UninitChecks) {
  cr_handle handle = 0;
  ASSERT_EQ(init(0, "", "", "", &handle), CR_OK);
  cr_handle hash = 0;
  ASSERT_EQ(cr_hash_open(&hash), CR_OK);
  // A live handle of another kind gives CR_ERR_OBJECT, unlike an unknown handle, and stays open,
  // since cr_hash_close still succeeds on it.
  EXPECT_EQ(cr_uninit(hash), CR_ERR_OBJECT);
  EXPECT_EQ(cr_hash_close(hash), CR_OK);
  EXPECT_EQ(cr_uninit(0), CR_ERR_HANDLE);

  // A busy context with no-wait answers 10 and stays.
  ASSERT_EQ(cr_set_param(handle, CR_PARAM_NOWAIT, 1), CR_OK);
  // Setting the flag by hand imitates a call in progress. No-wait is set first because this single
  // thread could not clear the flag while cr_uninit waited for it.
  context_of(handle)->busy.store(1);
  EXPECT_EQ(cr_uninit(handle), CR_ERR_BUSY);
  context_of(handle)->busy.store(0);

  core::set_library_initialised_for_tests(false);
  // The refusal leaves the context in place, so the same handle can be released once the flag is
  // back.
  EXPECT_EQ(cr_uninit(handle), CR_ERR_NOT_INIT);
  core::set_library_initialised_for_tests(true);
  EXPECT_EQ(cr_uninit(handle), CR_OK);
  forget(handle);
}

TEST_F(Contexts, UninitClosesTheToken) {
  set_up(Carrier::token);
  cr_handle handle = 0;
  ASSERT_EQ(init(2, "", "", "", &handle), CR_OK);
  EXPECT_TRUE(core::token_present());
  EXPECT_EQ(cr_uninit(handle), CR_OK);
  forget(handle);
  EXPECT_FALSE(core::token_present());
}

TEST_F(Contexts, SetAndGetParam) {
  cr_handle handle = 0;
  ASSERT_EQ(init(0, "", "", "", &handle), CR_OK);
  int value = -1;
  ASSERT_EQ(cr_get_param(handle, CR_PARAM_NOWAIT, &value), CR_OK);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(cr_set_param(handle, CR_PARAM_NOWAIT, 1), CR_OK);
  ASSERT_EQ(cr_get_param(handle, CR_PARAM_NOWAIT, &value), CR_OK);
  EXPECT_EQ(value, 1);

  // 'Y' comes last on purpose: the check after the refused letters expects it to be still in
  // force.
  for (int letter : {'A', 'B', 'C', 'X', 'Y'}) {
    ASSERT_EQ(cr_set_param(handle, CR_PARAM_PARAMSET, letter), CR_OK);
    ASSERT_EQ(cr_get_param(handle, CR_PARAM_PARAMSET, &value), CR_OK);
    EXPECT_EQ(value, letter);
  }
  EXPECT_EQ(cr_set_param(handle, CR_PARAM_PARAMSET, 'D'), CR_ERR_PARAM);
  EXPECT_EQ(cr_set_param(handle, CR_PARAM_PARAMSET, 'a'), CR_ERR_PARAM);
  EXPECT_EQ(cr_set_param(handle, CR_PARAM_PARAMSET, 2), CR_ERR_PARAM);
  ASSERT_EQ(cr_get_param(handle, CR_PARAM_PARAMSET, &value), CR_OK);
  EXPECT_EQ(value, 'Y');  // refused letters change nothing
  // The two calls report an unknown parameter number differently: setting gives CR_ERR_PARAM,
  // getting gives CR_ERR_HANDLE.
  EXPECT_EQ(cr_set_param(handle, 2, 0), CR_ERR_PARAM);
  EXPECT_EQ(cr_get_param(handle, 2, &value), CR_ERR_HANDLE);

  // Other kinds of handle: 32 to set, 33 to get.
  auto* key = new core_test::OwnedObject(context_of(handle));
  cr_handle key_handle;
  {
    platform::LockGuard guard(core::table_lock());
    key_handle = core::handle_table().add(key, CR_HANDLE_ELGKEY);
  }
  EXPECT_EQ(cr_get_param(key_handle, CR_PARAM_NOWAIT, &value), CR_ERR_HANDLE);
  EXPECT_EQ(cr_set_param(key_handle, CR_PARAM_NOWAIT, 1), CR_ERR_PARAM);
  EXPECT_EQ(cr_get_param(0, CR_PARAM_NOWAIT, &value), CR_ERR_HANDLE);
  EXPECT_EQ(cr_set_param(0, CR_PARAM_NOWAIT, 1), CR_ERR_HANDLE);

  core::set_library_initialised_for_tests(false);
  EXPECT_EQ(cr_get_param(handle, CR_PARAM_NOWAIT, &value), CR_ERR_NOT_INIT);
  EXPECT_EQ(cr_set_param(handle, CR_PARAM_NOWAIT, 1), CR_ERR_NOT_INIT);
}

// Whether two contexts are keyed alike: main key and S-box copy.
void expect_same_main_key(cr_context* a, cr_context* b) {
  std::uint8_t key_a[GOST_CIPHER_KEY_SIZE];
  std::uint8_t key_b[GOST_CIPHER_KEY_SIZE];
  gost_cipher_key_get(&a->cipher, key_a);
  gost_cipher_key_get(&b->cipher, key_b);
  EXPECT_EQ(std::memcmp(key_a, key_b, sizeof key_a), 0);
  // The sizes must agree before the records are compared, because memcmp reads a's size from both.
  // A failed ASSERT leaves only this helper, and the calling test carries on.
  ASSERT_EQ(a->sbox_copy.size, b->sbox_copy.size);
  EXPECT_EQ(std::memcmp(a->sbox_copy.record, b->sbox_copy.record, a->sbox_copy.size), 0);
}

TEST_F(Contexts, SetGkuzLoadsTheMainKeyIntoTheGivenContext) {
  cr_handle reference = 0;
  ASSERT_EQ(init(0, "test", "test", "", &reference), CR_OK);
  // This context is made after the reference so that it is the last context, which the check
  // further down relies on.
  cr_handle handle = 0;
  ASSERT_EQ(init(0, "", "", "", &handle), CR_OK);
  EXPECT_EQ(context_of(handle)->main_key_loaded, 0);

  ASSERT_EQ(cr_set_gkuz(handle, 0, "test", "test", ""), CR_OK);
  EXPECT_EQ(context_of(handle)->main_key_loaded, 1);
  expect_same_main_key(context_of(handle), context_of(reference));
  // Mended: the caller's last context stays, no temporary handle is left.
  EXPECT_EQ(core::last_context().load(), handle);
  {
    platform::LockGuard guard(core::table_lock());
    // The two are the reference and the target; a temporary context left behind would make it
    // three.
    EXPECT_EQ(core::handle_table().used(), 2u);
  }
}

struct GkuzCase {
  const char* what;
  int mode;
  const char* gk;
  const char* uz;
  const char* password;
  cr_result result;
};

// The target already holds a main key, so a failed call that cleared or half replaced it would
// show against the reference. Empty paths, which cr_init accepts, are an error here because no key
// gets loaded.
TEST_F(Contexts, SetGkuzFailuresLeaveTheContextAsItWas) {
  const GkuzCase cases[] = {
      {"nothing loaded", 0, "", "", "", CR_ERR_READ_GK},
      {"S-box file missing", 0, "test", "Test", "", CR_ERR_READ_UZ},
      {"no paths", 0, nullptr, nullptr, "", CR_ERR_NO_TM_DRIVER},
      {"no password", 0, nullptr, nullptr, nullptr, CR_ERR_PASSWORD},
      {"one path", 0, "test", nullptr, "", CR_ERR_PARAM},
      {"mode 3", 3, "test", "test", "", CR_ERR_PARAM},
      {"mode 4", 4, "test", "test", "", CR_ERR_NO_TM_DRIVER},
      {"mode 5", 5, "test", "test", "", CR_ERR_PARAM},
      {"no token", 2, "test", "test", "", CR_ERR_NO_TM_DRIVER},
  };
  cr_handle handle = 0;
  ASSERT_EQ(init(0, "test", "test", "", &handle), CR_OK);
  // Made second, so the last context is the reference and not the handle being changed. A failing
  // call must not move it to either the target or a temporary context.
  cr_handle reference = 0;
  ASSERT_EQ(init(0, "test", "test", "", &reference), CR_OK);
  for (const GkuzCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cr_set_gkuz(handle, c.mode, c.gk, c.uz, c.password), c.result);
    EXPECT_EQ(context_of(handle)->main_key_loaded, 1);
    expect_same_main_key(context_of(handle), context_of(reference));
    EXPECT_EQ(core::last_context().load(), reference);
  }
  EXPECT_EQ(cr_set_gkuz(0, 0, "test", "test", ""), CR_ERR_HANDLE);
}

TEST_F(Contexts, SetGkuzTakesTheBusyFlag) {
  cr_handle handle = 0;
  ASSERT_EQ(init(0, "", "", "", &handle), CR_OK);
  ASSERT_EQ(cr_set_param(handle, CR_PARAM_NOWAIT, 1), CR_OK);
  context_of(handle)->busy.store(1);
  EXPECT_EQ(cr_set_gkuz(handle, 0, "test", "test", ""), CR_ERR_BUSY);
  // The refused call must not have loaded anything, and the flag set by hand is still the test's
  // to clear.
  EXPECT_EQ(context_of(handle)->main_key_loaded, 0);
  context_of(handle)->busy.store(0);
  EXPECT_EQ(cr_set_gkuz(handle, 0, "test", "test", ""), CR_OK);
  EXPECT_EQ(context_of(handle)->busy.load(), 0);
}

TEST_F(Contexts, SetGkuzKeepsTheTokenOfTheCallersContexts) {
  set_up(Carrier::token);
  cr_handle token_context = 0;
  ASSERT_EQ(init(2, "", "", "", &token_context), CR_OK);
  ASSERT_TRUE(core::token_present());
  EXPECT_EQ(cr_set_gkuz(token_context, 0, "test", "test", ""), CR_OK);
  EXPECT_TRUE(core::token_present());
  EXPECT_EQ(cr_set_gkuz(token_context, 2, "test", "test", ""), CR_OK);  // the temporary one used it too
  EXPECT_TRUE(core::token_present());
  // Only token_context is counted: the temporary context of the mode 2 call has given up its share
  // without closing the token under the caller.
  EXPECT_EQ(core::token_contexts().load(), 1);

  // A token opened only for the temporary context is closed again.
  cr_handle files = 0;
  // A mode 0 context holds no token, so releasing token_context next closes the token even though
  // this one stays open.
  ASSERT_EQ(init(0, "", "", "", &files), CR_OK);
  ASSERT_EQ(cr_uninit(token_context), CR_OK);
  forget(token_context);
  EXPECT_FALSE(core::token_present());
  // The call has to open the token itself this time, and both the presence and the count must be
  // back to nothing afterwards.
  EXPECT_EQ(cr_set_gkuz(files, 2, "test", "test", ""), CR_OK);
  EXPECT_FALSE(core::token_present());
  EXPECT_EQ(core::token_contexts().load(), 0);
}

// The two directions signal failure differently: an unknown letter gives -1, a set number outside
// the range gives 0.
TEST(ParamLetters, MapBothWays) {
  EXPECT_EQ(core::param_set_from_letter('X'), 4);
  EXPECT_EQ(core::param_set_from_letter('Z'), -1);
  EXPECT_EQ(core::param_letter_from_set(5), 'Y');
  EXPECT_EQ(core::param_letter_from_set(0), 0);
  EXPECT_EQ(core::param_letter_from_set(6), 0);
}

// The test only compares this function's address with the stored pointer, so what it returns does
// not matter there.
int record_progress(void*, int, int) { return 0; }

TEST_F(Contexts, ProgressCallbackIsStoredAndCleared) {
  cr_handle handle = 0;
  ASSERT_EQ(init(0, "", "", "", &handle), CR_OK);
  int user = 0;
  ASSERT_EQ(cr_set_procent_callback(handle, record_progress, &user), CR_OK);
  EXPECT_EQ(context_of(handle)->progress, &record_progress);
  EXPECT_EQ(context_of(handle)->progress_argument, &user);
  ASSERT_EQ(cr_set_procent_callback(handle, nullptr, nullptr), CR_OK);
  EXPECT_EQ(context_of(handle)->progress, nullptr);
  EXPECT_EQ(context_of(handle)->busy.load(), 0);  // the frame let go
  EXPECT_EQ(cr_set_procent_callback(0, record_progress, nullptr), CR_ERR_HANDLE);
}

// The size goes in as capacity and comes out as the size needed or the text length. The answers
// come in two steps: 0 to 49 report 50, 50 to 59 report 60, and only 60 or more succeeds. A caller
// starting at 0 therefore asks again with 50, then with 60, and gets 53, the length without the
// terminating zero.
TEST(VersionInfo, SizeQueriesAndText) {
  char text[128];
  struct {
    int size;
    cr_result result;
    int size_after;
  } cases[] = {{0, CR_ERR_BUFFER, 50}, {49, CR_ERR_BUFFER, 50}, {50, CR_ERR_BUFFER, 60},
               {59, CR_ERR_BUFFER, 60}, {60, CR_OK, 53},        {128, CR_OK, 53}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Refilled for each case, so that text from an earlier success cannot hide or imitate a write.
    std::memset(text, 'z', sizeof text);
    int size = c.size;
    EXPECT_EQ(cr_get_version_info(text, &size), c.result);
    EXPECT_EQ(size, c.size_after);
    if (c.result != CR_OK) {
      EXPECT_EQ(text[0], 'z');  // nothing written
    }
  }
  // The loop used its own copies, so the size is set afresh to 60, the smallest that succeeds.
  int size = 60;
  ASSERT_EQ(cr_get_version_info(text, &size), CR_OK);
  EXPECT_EQ(std::strlen(text), 53u);
  EXPECT_EQ(std::string(text, 4), "ADM ");
  EXPECT_EQ(cr_get_version_info(nullptr, &size), CR_ERR_PARAM);
  EXPECT_EQ(cr_get_version_info(text, nullptr), CR_ERR_PARAM);
}

TEST(InitBuf, IsNotAvailable) { EXPECT_EQ(cr_init_buf(0, 0), CR_ERR_NOT_AVAILABLE); }

}  // namespace

namespace {

// Counts runs of both replacement tests, which take no arguments and so share it at file level.
// The test resets it before use.
int self_test_runs = 0;
int failing_self_tests() {
  ++self_test_runs;
  // A non-zero value means failure. cr_init does not pass the number on but answers
  // CR_ERR_SELF_TEST.
  return 1003;
}
int passing_self_tests() {
  ++self_test_runs;
  return 0;
}

}  // namespace

// The start-up self-tests: a failure gives 20, with a context and without a
// main key, and is never kept, so every cr_init after it runs the tests
// again; once they pass, later cr_init calls reuse the pass without running
// them.
TEST_F(Contexts, AFailedSelfTestIsRunAgainAndAPassIsReused) {
  self_test_runs = 0;
  // This installs the replacement and drops any earlier pass without running anything: the count
  // is still 1 after the first cr_init, not 2.
  core::rerun_self_tests_for_tests(failing_self_tests);
  for (int i = 1; i <= 3; ++i) {
    cr_handle handle = 0;
    int flags = -1;
    EXPECT_EQ(init(0, "test", "test", "", &handle, &flags), CR_ERR_SELF_TEST);
    // The failing calls still hand out contexts, which init() records for teardown.
    EXPECT_NE(handle, 0);
    EXPECT_EQ(flags & CR_INIT_FLAG_MAIN_KEY, 0);
    EXPECT_EQ(self_test_runs, i);
  }

  core::rerun_self_tests_for_tests(passing_self_tests);
  for (int i = 0; i < 3; ++i) {
    cr_handle handle = 0;
    int flags = -1;
    EXPECT_EQ(init(0, "test", "test", "", &handle, &flags), CR_OK);
    EXPECT_NE(flags & CR_INIT_FLAG_MAIN_KEY, 0);
  }
  // Three failing runs plus one passing run: the second and third successful cr_init calls added
  // nothing.
  EXPECT_EQ(self_test_runs, 4);

  // The built-in tests again, run at the next cr_init.
  core::rerun_self_tests_for_tests();
  cr_handle handle = 0;
  EXPECT_EQ(init(0, "test", "test", "", &handle), CR_OK);
}
