// The steps one- and two-component generation share: the flow's context,
// the private key written to a key file or to a tablet or token area
// (protected by a drawn password, or by the master-key record when there
// is one), the outputs and the success report. The flows themselves are
// in one_component_keys.h and two_component_keys.h.
#pragma once

#include <array>
#include <string>

#include "apps/keygen/ferrow_state.h"
#include "apps/keygen/one_component_keys.h"
#include "common/dialog_view.h"
#include "operations/keys/master_key_record.h"
#include "operations/keys/secret_text.h"

namespace keygen {

// Key material for one flow, wiped when it goes.
template <std::size_t size>
struct WipedBytes {
  std::array<unsigned char, size> bytes{};
  WipedBytes() = default;
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() { operations::wipe_bytes(bytes.data(), bytes.size()); }
};

// The master-key record a two-component key is made under.
using MasterKeyRecord = WipedBytes<operations::mk_record_size>;

// The password the core draws for a key file, wiped however the flow ends.
struct DrawnPassword {
  std::array<char, 100> text{};
  int length = 0;
  ~DrawnPassword() { wipe(); }
  void wipe() { operations::wipe_bytes(text.data(), text.size()); }
};

class KeyGeneration {
 public:
  // `record` null: a one-component key (drawn password); else the key is
  // made under that record. `mode` is the flow's carrier mode.
  KeyGeneration(FerrowState& state, common::DialogView& view, const OneComponentRequest& request,
                const MasterKeyRecord* record);
  ~KeyGeneration();
  KeyGeneration(const KeyGeneration&) = delete;
  KeyGeneration& operator=(const KeyGeneration&) = delete;

  // The identifier checked (its box when empty) and kept in code page 866.
  bool take_identifier();
  // cr_init for the flow's carrier with the driver checks; `context_needed`
  // false lets a missing context through (the main key's dialogs open it).
  bool open_context(bool context_needed);
  // The private key on its carrier, the new-key handle loaded from it.
  bool make_key() { return mode_ == 0 ? make_key_file() : make_carrier_key(); }
  // The outputs, the log and the success box.
  void finish();

  int mode() const { return mode_; }
  void set_mode(int mode) { mode_ = mode; }

 private:
  bool make_key_file();
  bool draw_key_file(const std::string& core_key, const std::string& prnd);
  bool make_key_file_under_record(const std::string& core_key, const std::string& prnd);
  bool make_carrier_key();
  int generate_on_carrier(int area);
  int load_from_carrier(int area, char* identifier, int identifier_size, cr_handle* key);
  void report_carrier_failure(int result);
  bool check_existing_key();
  void close_public_key();
  bool tablet() const { return mode_ == 1; }
  bool two_component() const { return record_ != nullptr; }

  FerrowState& state_;
  const binding::CoreTable& core_;
  common::DialogView& view_;
  const OneComponentRequest& request_;
  const MasterKeyRecord* record_;
  int mode_;
  std::string identifier_;  // code page 866
  cr_handle public_key_ = 0;
  DrawnPassword password_;
  unsigned char number_[100] = {};
  int number_length_ = sizeof number_;
};

}  // namespace keygen
