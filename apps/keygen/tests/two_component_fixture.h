// The two-component generation's fixture: the one-component fixture with
// the main key in its files, the password dialog answered, a master key
// made by the core (its raw bytes and its record in files), and the check
// that a key loads under a record in a fresh context holding the same main
// key and signs.
#pragma once

#include <string>
#include <vector>

#include "apps/keygen/tests/one_component_fixture.h"
#include "apps/keygen/two_component_keys.h"

namespace keygen_test {

inline const std::string data_dir = ZARN_TEST_DATA_DIR;

class TwoComponent : public OneComponent {
 protected:
  void SetUp() override {
    OneComponent::SetUp();
    state_.settings.gk_db3 = data_dir + "/gk_plain.db3";
    state_.settings.uz_db3 = data_dir + "/uz.db3";
    const auto earlier = state_.operations.run_dialog;
    state_.operations.run_dialog = [this, earlier](int dialog, common::DialogBehaviour& behaviour) {
      if (dialog != FERROW_ENTER_PASSWORD) return earlier(dialog, behaviour);
      FakeDialogView view;
      view.run(behaviour);
      password_prompts_.push_back(view.controls[PASSWORD_PROMPT].text);
      if (!view.ended()) {
        view.type(PASSWORD_EDIT, main_key_password_);
        view.click(main_key_password_.empty() ? common::id_cancel : common::id_ok);
      }
      return view.result.value_or(common::id_cancel);
    };
    make_master_key();
  }

  // A master key made by the core in a context holding the main key: its
  // 64 raw bytes and its record, in files beside the test.
  void make_master_key() {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(0, state_.settings.gk_db3.c_str(), state_.settings.uz_db3.c_str(), "", nullptr, nullptr, &flags,
                      &context),
              0);
    ASSERT_EQ(seed_generator(context), 0);
    raw_.resize(64);
    int raw_length = 64;
    ASSERT_EQ(cr_gen_masterkey(context, &raw_[0], &raw_length), 0);
    record_.resize(108);
    int record_length = 108;
    ASSERT_EQ(cr_install_masterkey(context, raw_.data(), 64, &record_[0], &record_length), 0);
    cr_uninit(context);
    ASSERT_TRUE(platform::sim::write_file(path("mask.key"), record_));
    ASSERT_TRUE(platform::sim::write_file(path("mask.raw"), raw_));
  }

  keygen::TwoComponentRequest two_request(int mode, bool reserve, const char* file, bool installed) {
    keygen::TwoComponentRequest r;
    static_cast<keygen::OneComponentRequest&>(r) = request(mode, reserve);
    r.master_key_path = path(file);
    r.master_key_installed = installed;
    return r;
  }

  // The record the core makes of `raw` in a context holding the main key.
  std::string record_of(const std::string& raw) {
    int flags = 0;
    cr_handle context = 0;
    cr_init(0, state_.settings.gk_db3.c_str(), state_.settings.uz_db3.c_str(), "", nullptr, nullptr, &flags, &context);
    seed_generator(context);
    std::string record(108, '\0');
    int length = 108;
    EXPECT_EQ(cr_install_masterkey(context, raw.data(), static_cast<int>(raw.size()), &record[0], &length), 0);
    cr_uninit(context);
    return record;
  }

  // The key loads under `record` in a fresh context holding the same main
  // key, and signs what its public key file checks.
  void expect_key_loads_under(const std::string& record, int mode, bool reserve) {
    const std::string public_file = read_bytes(path("pub/ABCD0001.key"));
    ASSERT_EQ(public_file.size(), 288u);
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(mode, state_.settings.gk_db3.c_str(), state_.settings.uz_db3.c_str(), "", nullptr, nullptr,
                      &flags, &context),
              0);
    char id[100] = {};
    int id_length = sizeof id;
    cr_handle key = 0;
    if (mode == 0) {
      const std::string key_path = utf8(path("keys/sign_ABCD0001.key"));
      ASSERT_EQ(cr_read_skey_mk(context, record.data(), 108, key_path.c_str(), id, &id_length, &key), 0);
    } else {
      unsigned char rom[100];
      int rom_length = sizeof rom;
      ASSERT_EQ(cr_load_elgkey_mk_ext(context, record.data(), 108, nullptr, 0, rom, &rom_length, id, &id_length,
                                      reserve ? 1 : 0, &key),
                0);
    }
    EXPECT_STREQ(id, "ABCD0001sIvanov");
    expect_key_signs(context, key, public_file, id);
  }

  std::string raw_, record_;
  std::wstring main_key_password_;
  std::vector<std::wstring> password_prompts_;
};

}  // namespace keygen_test
