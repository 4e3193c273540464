// The tool's settings, read once at start in a fixed order, and the values
// derived from them. Texts are UTF-8.
#pragma once

#include <array>
#include <string>

#include "operations/files/path_parts.h"
#include "operations/settings/key_slots.h"

namespace console {

constexpr int base_slot_count = operations::key_slot_count;

struct ToolSettings {
  std::string dll_path;
  int use_sertif = 0;
  int use_sertif_check = 0;
  std::string sertif_def = "N 1";
  std::string dev_sys;
  std::string mask;
  int log_use = 0;
  std::string log_file;
  int tm_use = 0;
  int extsgn = 0;
  int extsgn_check = 0;
  int use_mask = 0;
  int cry_ext = 0;
  int decry_ext = 0;
  int cry_use_dir = 0;
  int decry_use_dir = 0;
  std::string cry_dir_ext;    // ends in a backslash when not empty
  std::string decry_dir_ext;  // likewise
  int ask_number = 0;
  int cr_number = 0;
  std::string gk_db3;
  std::string uz_db3;
  std::string skey;
  int tm_gkuz = 0;
  operations::KeySlots sys_key;  // slots 1..14 at 0..13
  std::string path_user_cert = "c:\\quillmark\\cert\\*.cer";
  int check_signdat = 0;
  int all_sign = 0;
  int numof_sign = 0;
  std::string publman;
  int check_admin = 0;
  int check_admin_use_tm = 0;
  int use_stop_list = 0;
  std::string stop_list = "N 1";
  std::string sertif_crl = "N 1";

  // Derived values.
  std::string dll_folder;        // dll_path through its last backslash
  int signer_base_slot = 0;      // 0-based slot of sertif_def
  std::string stop_list_path;    // the base slot stop_list names, or empty
  std::string stop_list_signers_path;  // likewise for sertif_crl
};

// The path helpers the settings use, from the shared operations.
using operations::folder_of;
using operations::last_separator;
using operations::slot_number;

// Fills in the derived values and the replacements some settings make.
void derive_settings(ToolSettings& settings);

class ConsoleIo;

// Reads every setting in its order. A required one that cannot be read is
// told with its new name and gives 1111 (the run ends); otherwise 0.
int read_settings(ToolSettings& settings, ConsoleIo& io);

}  // namespace console
