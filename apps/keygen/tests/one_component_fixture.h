// The one-component generation's fixture: the linked core, simulated
// carriers, the dialogs answered from queues, and the check that a key
// written loads and signs.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/keygen/new_password_dialog.h"
#include "apps/keygen/one_component_keys.h"
#include "common/resources/shared_dialogs.rh"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"
#include "platform/file_system.h"
#include "platform/library.h"
#include "testing/carrier_fixture.h"
#include "testing/fake_dialog_view.h"
#include "testing/office_registry.h"
#include "apps/keygen/tests/key_signs.h"
#include "apps/keygen/tests/seeded_generator.h"

namespace keygen_test {

using testing_support::FakeDialogView;

// Runs the one-component key generation with simulated carriers and scripted answers, then checks
// that the key it made can be loaded and can sign. SetUp puts its own operations into state_: one
// seeds the random generator, the other plays the user in each dialog, and both record what they
// were asked in the vectors at the end of the class. A test sets its answers and hooks, calls the
// generation with request(), and reads page_, those vectors and the files. SetUp and TearDown
// clear neither page_ nor the vectors, so a test that repeats them clears what it checks.
inline std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

inline std::string read_bytes(const std::wstring& path) {
  std::string bytes;
  platform::sim::read_file(path, bytes);
  return bytes;
}

// The signature block at the end of a certificate-of-key record, read by
// the core: the signature (r, s little-endian) and the block's length; an
// empty signature when there is none.
struct RecordSignature {
  std::string signature;
  int block_length = 0;
};
inline RecordSignature record_signature(const std::string& record) {
  RecordSignature out;
  int flags = 0;
  cr_handle context = 0;
  // A context that cannot be opened gives the same empty result as a record without a signature,
  // so callers check the signature's size before they use it.
  if (cr_init(0, "", "", "", nullptr, nullptr, &flags, &context) != 0) return out;
  unsigned char signature[64];
  int signature_size = sizeof signature;
  char id[40] = {};
  int id_size = sizeof id;
  if (cr_buf_get_sign_struct(context, record.data(), static_cast<int>(record.size()), 0, signature, &signature_size,
                             id, &id_size, &out.block_length) == 0)
    out.signature.assign(reinterpret_cast<const char*>(signature), static_cast<std::size_t>(signature_size));
  cr_uninit(context);
  return out;
}

class OneComponent : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    state_.core = binding::linked_core();
    // The ASN.1 library is looked for beside the core's path; the
    // printout's template is the one the suite ships; no Office.
    state_.settings.dll_path = utf8(platform::program_directory() + L"zarn_viz64.dll");
    state_.settings.shablon = ZARN_SHIPPED_TEMPLATE;
    // Held in an optional so that each SetUp builds it over the current folder and TearDown can
    // drop it before the base class finishes.
    office_.emplace(folder_.path());
    // Each call is kept as "subject mode path". With an empty path the text still ends in the
    // blank, as in "0 1 " for a tablet.
    state_.operations.init_prnd_key = [this](keygen::FerrowState& s, int subject, int mode, const std::string& path) {
      prnd_calls_.push_back(std::to_string(subject) + " " + std::to_string(mode) + " " + path);
      return keygen_test::seed_generator(s.context) == 0 ? 0 : 1;
    };
    state_.operations.run_dialog = [this](int dialog, common::DialogBehaviour& behaviour) {
      FakeDialogView view;
      view.run(behaviour);
      if (dialog == FERROW_NEW_PASSWORD) {
        passwords_.push_back(utf8(view.controls[NEW_PASSWORD_TEXT].text));
        if (on_password) on_password();
        // An empty queue means OK, so a test that queues nothing accepts the first password. The
        // text is recorded before the click, once for each password offered.
        const int button = password_answers_.empty() ? common::id_ok : password_answers_.front();
        if (!password_answers_.empty()) password_answers_.pop_front();
        view.click(button);
      } else if (dialog == KEYGEN_ATTACH_TM) {
        attach_prompts_.push_back(view.controls[SHARED_TM_PROMPT].text);
        if (on_attach) on_attach();
        // The dialog gets up to twenty steps to end by itself once a carrier answers. After that
        // it is cancelled, so a carrier that stays away cannot hang the test.
        for (int i = 0; i < 20 && !view.ended(); ++i) view.advance(100);
        if (!view.ended()) view.click(common::id_cancel);
      }
      return view.result.value_or(common::id_cancel);
    };
  }
  void TearDown() override {
    // The flow is closed first, while the registry and the simulated carriers it may still use
    // exist.
    state_.close_flow();
    office_.reset();
    SimTest::TearDown();
  }

  keygen::OneComponentRequest request(int mode, bool reserve = false) {
    keygen::OneComponentRequest r;
    r.identifier = L"ABCD0001sIvanov";
    r.carrier_mode = mode;
    r.reserve_area = reserve;
    r.public_key_folder = path("pub");
    r.key_path = path("keys/sign_ABCD0001.key");
    // Only the key file's folder is made here. The public key's folder is left for the generation
    // to create.
    platform::make_folder(path("keys"));
    return r;
  }
  void tablet() {
    add_tablet("t", 0x0C);
    install_reader(1, "t");
  }
  void token() {
    // The name "tok" ties the two calls together: the reader list refers to the carrier by it.
    add_carrier_rom("tok", carrier_test::bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    set_pcsc_readers("AMICON Token 0|tok\n");
  }
  std::vector<std::wstring> box_texts() const {
    std::vector<std::wstring> texts;
    for (const auto& box : page_.boxes) texts.push_back(box.text);
    return texts;
  }
  bool shown(const std::wstring& part) const {
    for (const auto& box : page_.boxes)
      if (box.text.find(part) != std::wstring::npos) return true;
    return false;
  }

  // The key written loads from where it went and signs what its public
  // key file's record checks.
  void expect_key_loads_and_signs(int mode, bool reserve, const std::string& password) {
    const std::string public_file = read_bytes(path("pub/ABCD0001.key"));
    ASSERT_EQ(public_file.size(), 288u);
    // The 256-byte record is followed by the identifier: 15 characters and a zero fill these 16
    // bytes.
    EXPECT_EQ(public_file.substr(256, 16), std::string("ABCD0001sIvanov") + '\0');
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(mode, "", "", "", nullptr, nullptr, &flags, &context), 0);
    char id[100] = {};
    int id_length = sizeof id;
    cr_handle key = 0;
    // Only a key file needs the password. A carrier's key is found by its area, with 1 for the
    // reserve one.
    if (mode == 0) {
      const std::string key_path = utf8(path("keys/sign_ABCD0001.key"));
      ASSERT_EQ(cr_read_skey(context, password.c_str(), static_cast<int>(password.size()), key_path.c_str(), id,
                             &id_length, &key),
                0);
    } else {
      unsigned char rom[100];
      int rom_length = sizeof rom;
      ASSERT_EQ(cr_load_elgkey_ext(context, nullptr, 0, nullptr, 0, rom, &rom_length, id, &id_length, reserve ? 1 : 0,
                                   &key),
                0);
    }
    EXPECT_STREQ(id, "ABCD0001sIvanov");
    keygen_test::expect_key_signs(context, key, public_file, "ABCD0001sIvanov");
  }

  std::optional<testing_support::OfficeRegistry> office_;
  keygen::FerrowState state_;
  FakeDialogView page_;
  std::vector<std::string> prnd_calls_;
  std::vector<std::string> passwords_;
  std::deque<int> password_answers_;
  std::vector<std::wstring> attach_prompts_;
  // Called after the prompt is recorded and before time advances, so a carrier attached here is
  // there for the dialog's next look.
  std::function<void()> on_attach;
  // Called when the new key file's password is shown (the key is written,
  // its outputs not yet).
  std::function<void()> on_password;
};

}  // namespace keygen_test
