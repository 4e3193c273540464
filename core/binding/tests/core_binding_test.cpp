// The core's table bound by name from builds of the core and from the
// linked library: one key signs through either and is checked through the
// other; a build lacking a required function binds nothing and gives that
// row's message; an older build binds its older forms.
#include "core/binding/core_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/binding/core_linked.h"
#include "testing/test_folder.h"

namespace {

using binding::BindOutcome;
using binding::CoreTable;
using binding::RequiredRow;

std::wstring variant(const wchar_t* row) { return std::wstring(VARIANTS_DIR) + L"/" + row + L"/" + VARIANT_FILE; }

// A bound build's context, seeded from scripted user input, and one key
// from a fixed image; closed with the object.
class Session {
 public:
  explicit Session(const CoreTable& core) : core_(core) {
    int flags = 0;
    core_.init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context_);
  }
  ~Session() {
    if (key_ != 0) core_.cr_elgkey_close(context_, key_);
    if (context_ != 0) core_.cr_uninit(context_);
  }
  cr_handle context() const { return context_; }

  bool seed() {
    testing_support::EnvironmentScope script;
    std::wstring events;
    for (int i = 0; i < 80; ++i)
      events += L"key " + std::to_wstring(67 + i % 23) + L" " + std::to_wstring(800 * i + 3 * i * i) + L";";
    script.set("ZARN_RANDOM_SCRIPT", events);
    return core_.cr_init_prnd(context_, "", 1) == 0;
  }

  // The key of a 64-byte image (private key, identifier field).
  bool load_key() {
    unsigned char image[64] = {};
    for (int i = 0; i < 32; ++i) image[i] = static_cast<unsigned char>(0x11 + 7 * i);
    std::memcpy(image + 32, "BINDING KEY", 11);
    char id[100] = {};
    int id_size = sizeof id;
    return core_.cr_load_elgkey_ext(context_, nullptr, 0, reinterpret_cast<const char*>(image), -1, nullptr, nullptr,
                                    id, &id_size, 0, &key_) == 0;
  }

  // The key's public record and identifier.
  bool public_record(unsigned char record[256], std::string& id) const {
    cr_handle public_key = 0;
    if (core_.cr_gen_pubkey(context_, key_, &public_key) != 0) return false;
    char text[64] = {};
    int text_size = sizeof text;
    int record_size = 256;
    const bool ok = core_.cr_pkey_getinfo(public_key, text, &text_size, record, &record_size) == 0;
    core_.cr_pkey_close(public_key);
    id.assign(text);
    return ok;
  }

  std::vector<unsigned char> sign(const std::string& data) const {
    std::vector<unsigned char> signature(64);
    int size = 64;
    if (core_.cr_sign_buf(context_, key_, data.data(), static_cast<int>(data.size()), signature.data(), &size) != 0)
      signature.clear();
    return signature;
  }

  cr_result check(const unsigned char record[256], const std::string& id, const std::string& data,
                  const std::vector<unsigned char>& signature) const {
    cr_handle public_key = 0;
    const cr_result put = core_.cr_pkey_put(record, id.c_str(), &public_key);
    if (put != 0) return put;
    const cr_result result = core_.cr_check_buf(context_, public_key, data.data(), static_cast<int>(data.size()),
                                                signature.data(), static_cast<int>(signature.size()));
    core_.cr_pkey_close(public_key);
    return result;
  }

 private:
  const CoreTable& core_;
  cr_handle context_ = 0;
  cr_handle key_ = 0;
};

TEST(CoreBinding, OneKeySignsThroughOneTableAndChecksThroughTheOther) {
  CoreTable by_name;
  const std::vector<RequiredRow> rows = {{"cr_sign_buf", "signing", "no signing"},
                                         {"cr_check_buf", "checking", "no checking"}};
  ASSERT_TRUE(binding::bind_core(platform::load_library(variant(L"row_a")), rows, by_name).ok());
  const CoreTable& linked = binding::linked_core();
  ASSERT_NE(by_name.cr_sign_buf, linked.cr_sign_buf) << "two builds of the core, not one";

  const std::string data = "the same bytes, signed by one build and checked by the other";
  const CoreTable* const pairs[2][2] = {{&by_name, &linked}, {&linked, &by_name}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0] == &linked ? "linked signs" : "bound by name signs");
    Session signer(*pair[0]);
    Session checker(*pair[1]);
    ASSERT_NE(signer.context(), 0);
    ASSERT_NE(checker.context(), 0);
    ASSERT_TRUE(signer.seed());
    ASSERT_TRUE(signer.load_key());
    unsigned char record[256] = {};
    std::string id;
    ASSERT_TRUE(signer.public_record(record, id));
    const std::vector<unsigned char> signature = signer.sign(data);
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_EQ(checker.check(record, id, data, signature), 0);
    EXPECT_NE(checker.check(record, id, data + ".", signature), 0);
  }
}

TEST(CoreBinding, ABuildLackingARequiredFunctionBindsNothing) {
  struct Case {
    const wchar_t* row;
    std::vector<RequiredRow> rows;
    const char* missing;
  };
  const Case cases[] = {
      // Row B lacks cr_gen_pubkey: the second row's message, after a first
      // row it has.
      {L"row_b",
       {{"cr_sign_buf", "signing", "Подпись недоступна"}, {"cr_gen_pubkey", "keys", "Нет функции открытого ключа"}},
       "Нет функции открытого ключа"},
      {L"row_c3", {{"cr_pkey_getinfo", "keys", "Нет сведений о ключе"}}, "Нет сведений о ключе"},
      // Without cr_init no program can work, whether or not a row names it.
      {L"no_init", {}, "The crypto core has no cr_init."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.missing));
    CoreTable table;
    table.cr_uninit = binding::linked_core().cr_uninit;  // a binding that fails leaves nothing behind
    const BindOutcome outcome = binding::bind_core(platform::load_library(variant(c.row)), c.rows, table);
    EXPECT_EQ(outcome.kind, BindOutcome::missing_function);
    ASSERT_NE(outcome.missing, nullptr);
    EXPECT_STREQ(outcome.missing->message, c.missing);
    EXPECT_EQ(table.cr_uninit, nullptr);
    EXPECT_EQ(table.cr_sign_buf, nullptr);
    EXPECT_EQ(table.init(0, nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr), 39);
  }
  CoreTable table;
  EXPECT_EQ(binding::bind_core(nullptr, {}, table).kind, BindOutcome::no_module);
}

TEST(CoreBinding, TheLinkedTableHasEveryFunctionOfTheInterface) {
  CoreTable linked = binding::linked_core();
  const binding::SlotList slots = binding::core_slots(linked);
  for (const binding::Slot& slot : slots) {
    // The older forms, and the functions of other cores' builds.
    const bool not_ours = slot.address == &linked.cr_init3 || slot.address == &linked.cr_init_zarn4_7 ||
                          std::strncmp(slot.name, "cr_ssl_", 7) == 0 || slot.address == &linked.cr_hash_calc_v4;
    EXPECT_EQ(binding::slot_bound(slot), !not_ours) << slot.name;
  }
  // The by-name binding of the same library finds the same set.
  CoreTable by_name;
  ASSERT_TRUE(binding::bind_core(platform::load_library(L"zarn_viz64.dll"), {}, by_name).ok());
  const binding::SlotList found = binding::core_slots(by_name);
  for (std::size_t i = 0; i < slots.size(); ++i)
    EXPECT_EQ(binding::slot_bound(found[i]), binding::slot_bound(slots[i])) << slots[i].name;
}

#ifdef WITH_THREE_ARG_INIT
using InitCalls = int (*)(int* out, int capacity);

TEST(CoreBinding, AnOlderCoreBindsItsOlderForms) {
  platform::LibraryHandle older = platform::load_library(variant(L"three_arg_init"));
  ASSERT_NE(older, nullptr);
  const auto calls = reinterpret_cast<InitCalls>(platform::library_symbol(older, "zarn_init_calls"));
  ASSERT_NE(calls, nullptr);
  CoreTable table;
  ASSERT_TRUE(binding::bind_core(older, {{"cr_init", "context", "no context"}}, table).ok());
  EXPECT_FALSE(table.current_forms());
  EXPECT_EQ(table.cr_init, nullptr);
  EXPECT_EQ(table.cr_init_zarn4, nullptr);
  ASSERT_NE(table.cr_init3, nullptr);
  ASSERT_NE(table.cr_init_zarn4_7, nullptr);
  int modes[4] = {};
  calls(modes, 4);

  // The older forms refuse bit 7; mode 0 reaches the real core, which
  // opens a context without key files (29: no main key).
  int flags = 0;
  cr_handle context = 0;
  EXPECT_EQ(table.init(0x80, "gk.db3", "uz.db3", "", nullptr, nullptr, &flags, &context), 32);
  EXPECT_EQ(table.init(0, "gk.db3", "uz.db3", "", nullptr, nullptr, &flags, &context), 29);
  ASSERT_NE(context, 0);
  EXPECT_EQ(table.cr_uninit(context), 0);
  context = 0;
  int init_result = -1;
  EXPECT_EQ(table.init_zarn4(nullptr, 0x80, "", "", "", nullptr, nullptr, &flags, &context, "", 0, &init_result), 32);
  ASSERT_EQ(calls(modes, 4), 3);
  EXPECT_EQ(modes[0], 0x80);
  EXPECT_EQ(modes[1], 0);
  EXPECT_EQ(modes[2], 0x80);
}
#endif

}  // namespace
