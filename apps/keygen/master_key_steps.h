// The two steps every two-component flow starts with: the main key loaded
// into the flow's context (from its carrier, or from its files with a
// password), and the master-key record read from its file, as the record
// itself or as the 64 raw bytes turned into it.
#pragma once

#include <string>

#include "apps/keygen/ferrow_state.h"
#include "apps/keygen/key_generation.h"
#include "common/dialog_view.h"

namespace keygen {

inline constexpr int raw_master_key_size = 64;

// CAttachKeyCarrier when the main key is kept on the current carrier, else
// CEnterPassw over its files; true when it answered OK (the program-wide
// context then holds the main key).
bool LoadMainKeyForFlow(FerrowState& state);

// The master key from `path`: `record_form` reads up to 108 bytes as the
// record (a short file leaves zeros, which the core refuses); otherwise up
// to 64 raw bytes go through cr_install_masterkey on the context. False
// after the message.
bool ReadMasterKey(FerrowState& state, common::DialogView& view, const std::wstring& path, bool record_form,
                   MasterKeyRecord& record);

}  // namespace keygen
