// The shared dialogs as each program carries them: resource identifiers,
// control identifiers and the differences in behaviour.
#pragma once

#include "common/resources/shared_dialogs.rh"

namespace common {

struct AttachTmForm {
  int dialog;
  int prompt_control;
  bool polls_without_context;  // the key generation program's form polls with context 0
  bool cancel_kills_timer;     // its Cancel leaves the timer running (the dialog ends anyway)
};

struct ChainCertifForm {
  int dialog;
  int list;
  int file_edit;
};

struct FileSysForm {
  int dialog;
  int removable_check;
  int combo;
};

inline constexpr AttachTmForm settings_attach_tm{SETTINGS_ATTACH_TM, SHARED_TM_PROMPT, false, true};
inline constexpr AttachTmForm propsheet_attach_tm{PROPSHEET_ATTACH_TM, SHARED_TM_PROMPT, false, true};
inline constexpr AttachTmForm keygen_attach_tm{KEYGEN_ATTACH_TM, SHARED_TM_PROMPT, true, false};
inline constexpr AttachTmForm contextmenu_attach_tm{CONTEXTMENU_ATTACH_TM, CONTEXTMENU_TM_PROMPT, false, true};

inline constexpr ChainCertifForm settings_chain_certif{SETTINGS_CHAIN_CERTIF, SHARED_CHAIN_LIST, SETTINGS_CHAIN_FILE};
inline constexpr ChainCertifForm propsheet_chain_certif{PROPSHEET_CHAIN_CERTIF, SHARED_CHAIN_LIST,
                                                        PROPSHEET_CHAIN_FILE};

inline constexpr FileSysForm settings_file_sys{SETTINGS_FILE_SYS, SETTINGS_FILE_SYS_CHECK, SETTINGS_FILE_SYS_COMBO};
inline constexpr FileSysForm propsheet_file_sys{PROPSHEET_FILE_SYS, PROPSHEET_FILE_SYS_CHECK,
                                                PROPSHEET_FILE_SYS_COMBO};

}  // namespace common
