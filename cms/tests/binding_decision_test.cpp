// The crypto-core binding's decision over what a build exports, at the
// feature levels the library asks for, and the ASN.1 binding against the
// real library.
#include <gtest/gtest.h>

#include "cms/binding/asn1_binding.h"
#include "cms/binding/core_binding.h"
#include "cms/binding/library_state.h"

namespace {

using cms::CoreFunctions;

// Any non-null address stands for a function the build has; it is never
// called.
char stand_in;

// Takes the slot's own function type by deduction, so one helper fills slots of different
// signatures. The decision is expected to look at whether a slot is null, not to call it.
template <typename Function>
void present(Function& slot) {
  slot = reinterpret_cast<Function>(static_cast<void*>(&stand_in));
}

// A table with the slots of the suite's core filled. The three ssl slots and init3 are left as
// CoreFunctions starts them, and the cases rely on that start being null.
CoreFunctions suite_core() {
  CoreFunctions f;
  present(f.init);
  present(f.uninit), present(f.pkey_getid), present(f.load_elgkey), present(f.load_elgkey_ext);
  present(f.elgkey_close), present(f.pkey_close), present(f.sign_buf), present(f.check_buf);
  present(f.check_hash), present(f.pkey_put), present(f.sign_file), present(f.check_file);
  present(f.pkbase_open), present(f.pkbase_find), present(f.pkbase_close), present(f.elgkey_getid);
  present(f.buf_put_sign_struct), present(f.buf_get_sign_struct), present(f.file_get_sign_struct);
  present(f.pkbase_open_membuf), present(f.pkbase_findfirst), present(f.pkbase_findnext);
  present(f.hash_open), present(f.hash_calc), present(f.hash_return), present(f.hash_close);
  present(f.sign_hash), present(f.gen_pubkey), present(f.pkey_getinfo), present(f.set_param);
  present(f.init_prnd);
  return f;
}

// Works on a copy, so the table passed in keeps its ssl slots as they were.
CoreFunctions with_ssl(CoreFunctions f) {
  present(f.ssl_decrypt_data), present(f.ssl_encrypt_key), present(f.ssl_encrypt_data);
  return f;
}

// Levels 73 and 74, and 80 and 81, sit on either side of a change in the answer. Case B turns from
// 0 to 111 between 73 and 74, and C3 between 80 and 81.
TEST(CoreBindingDecision, EachCaseAtTheLevelsAroundItsThresholds) {
  struct Case {
    const char* name;
    CoreFunctions found;
    int at0, at73, at74, at80, at81;
  };
  CoreFunctions a = with_ssl(suite_core());
  CoreFunctions b = a;
  b.gen_pubkey = nullptr;
  // Taken from the table without the ssl slots, where the gap changes nothing: the answers equal
  // those of C1. The other basic gap, sign_hash missing from the full table, gives 318 at each
  // level.
  CoreFunctions c1_basic_gap = suite_core();
  c1_basic_gap.hash_calc = nullptr;
  CoreFunctions c2 = a;
  c2.pkey_getinfo = nullptr;
  CoreFunctions c2_basic_gap = a;
  c2_basic_gap.sign_hash = nullptr;
  // Lacks one function more than C2 yet gets a better answer: without set_param as well, 318
  // becomes 0 up to level 80 and 111 at 81.
  CoreFunctions c3 = c2;
  c3.set_param = nullptr;
  CoreFunctions no_prnd = a;
  no_prnd.init_prnd = nullptr;
  const Case cases[] = {
      {"A", a, 0, 0, 0, 0, 0},
      {"A without cr_init_prnd", no_prnd, 0, 0, 0, 0, 0},
      {"B", b, 0, 0, 111, 111, 111},
      {"C1 the suite's core", suite_core(), 0, 0, 111, 111, 111},
      {"C1 basic set incomplete", c1_basic_gap, 0, 0, 111, 111, 111},
      {"C2 no cr_pkey_getinfo", c2, 318, 318, 318, 318, 318},
      {"C2 basic set incomplete", c2_basic_gap, 318, 318, 318, 318, 318},
      {"C3", c3, 0, 0, 0, 0, 111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cms::binding_decision(c.found, 0), c.at0);
    EXPECT_EQ(cms::binding_decision(c.found, 73), c.at73);
    EXPECT_EQ(cms::binding_decision(c.found, 74), c.at74);
    EXPECT_EQ(cms::binding_decision(c.found, 80), c.at80);
    EXPECT_EQ(cms::binding_decision(c.found, 81), c.at81);
  }
}

TEST(CoreBindingDecision, TheInitSlotFollowsCrLoadElgkeyMk) {
  // The ASN.1 library has neither cr_init nor cr_load_elgkey_mk: no slot.
  platform::LibraryHandle asn1 = platform::load_library(L"" + std::wstring(cms::asn1_library_name()));
  ASSERT_NE(asn1, nullptr);
  CoreFunctions f;
  EXPECT_FALSE(cms::look_up_core(asn1, f));
  EXPECT_EQ(f.init, nullptr);
  EXPECT_EQ(f.init3, nullptr);
  // The core's file name depends on the pointer size of the test build.
  platform::LibraryHandle core = platform::load_library(sizeof(void*) == 8 ? L"zarn_viz64.dll" : L"zarn_adm.dll");
  ASSERT_NE(core, nullptr);
  ASSERT_TRUE(cms::look_up_core(core, f));
  EXPECT_NE(f.init, nullptr);
  EXPECT_EQ(f.init3, nullptr);
  EXPECT_EQ(f.ssl_encrypt_data, nullptr);
  EXPECT_NE(f.init_prnd, nullptr);
  // The real core under a table without cr_load_elgkey_mk: its cr_init is
  // taken for the older three-argument form (and not called here).
  platform::LibraryHandle old = platform::load_library(OLD_INIT_CORE);
  ASSERT_NE(old, nullptr);
  // The table still holds the addresses from the previous lookup. The null init expected next
  // therefore also shows that look_up_core resets a slot it does not fill.
  ASSERT_TRUE(cms::look_up_core(old, f));
  EXPECT_EQ(f.init, nullptr);
  EXPECT_EQ(f.init3, reinterpret_cast<cms::cr_init3_function>(platform::library_symbol(old, "cr_init")));
  // The older form is enough at level 0, although init itself is null.
  EXPECT_EQ(cms::binding_decision(f, 0), 0);
}

TEST(Asn1Binding, TheRealLibraryHasEveryName) {
  platform::LibraryHandle asn1 = platform::load_library(cms::asn1_library_name());
  ASSERT_NE(asn1, nullptr);
  // Each name is looked up on its own first, so a failure prints the missing name, which the
  // single result of bind_asn1 would not.
  for (int i = 0; i < cms::kAsn1NameCount; ++i)
    EXPECT_NE(platform::library_symbol(asn1, cms::asn1_name_text(i)), nullptr) << cms::asn1_name_text(i);
  EXPECT_EQ(cms::bind_asn1(asn1), cms::Asn1BindResult::bound);
  EXPECT_EQ(cms::bind_asn1(nullptr), cms::Asn1BindResult::no_module);
}

}  // namespace
