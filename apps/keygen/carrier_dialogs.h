// The dialogs between the key generation flows and the carriers: the
// tablet wait with the flow's prompt (CAttachTM2), the wait for the main
// key's carrier that loads the main key into the program-wide context
// (CAttachKeyCarrier), and the main-key password (CEnterPassw).
#pragma once

#include <memory>
#include <string>

#include "apps/keygen/ferrow_state.h"
#include "apps/keygen/resources/ferrow.rh"
#include "common/attach_tm.h"
#include "common/dialog_view.h"

namespace keygen {

inline constexpr wchar_t prompt_caption[] = L"Quillmark 5.7.5";

// The shared tablet wait in this program's form, polling the program-wide
// context, with the flow's prompt.
std::unique_ptr<common::CAttachTM> CAttachTM2(FerrowState& state, const std::wstring& prompt);

// Waits for the carrier of the main key (mode 2, the only one used) and
// loads the main key from it, asking for its password when one is needed.
// OK: the program-wide context holds the main key.
class CAttachKeyCarrier : public common::DialogBehaviour {
 public:
  static constexpr int poll_timer = 1;
  static constexpr unsigned poll_period_ms = 100;

  explicit CAttachKeyCarrier(FerrowState& state) : state_(state) {}
  ~CAttachKeyCarrier() override { state_.carrier_password.clear(); }

  void on_init(common::DialogView& view) override;
  void on_timer(common::DialogView& view, int timer) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

 private:
  void load_main_key(common::DialogView& view);
  // The nested password dialog: true when a password was typed.
  bool ask_password();
  int open_context(int& flags);

  FerrowState& state_;
};

// The main key's password. Mode 1: the main key is loaded from its files
// (or the carrier) with it, a load without one tried first, and the random
// generator seeded unless nested. Mode 2: the password typed is handed to
// the carrier dialog (state.carrier_password); nothing is loaded.
class CEnterPassw : public common::DialogBehaviour {
 public:
  static constexpr int files_mode = 1;
  static constexpr int carrier_mode = 2;
  static constexpr int password_max = 6;

  CEnterPassw(FerrowState& state, int mode) : state_(state), mode_(mode) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

 private:
  void load_main_key(common::DialogView& view);
  void finish_loaded(common::DialogView& view);

  FerrowState& state_;
  int mode_;
};

}  // namespace keygen
