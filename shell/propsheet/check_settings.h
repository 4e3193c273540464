// The settings the signatures page and the entry points read, anew every
// time they start: the base slots, the checks of the administrators' base,
// the mode (the suite's own blocks or CMS), the log.
#pragma once

#include <array>
#include <string>

namespace propsheet {

constexpr int slot_count = 14;
constexpr std::size_t settings_message_limit = 1000;

struct CheckSettings {
  std::string operator_name;
  std::string dll_path;
  std::string library_folder;  // dll_path through its last backslash
  std::array<std::string, slot_count> slots;
  int check_signdat = 0;
  int extsgn_check = 0;
  int all_sign = 0;
  int cms_mode = 0;  // use_sertif_check, else use_sertif
  int numof_sign = 0;
  int use_stop_list = 0;
  std::string stop_list;        // the paths of the slots the texts name
  std::string stop_list_certs;
  int first_cms_slot = 0;       // sertif_def's slot, from 0
  int log_use = 0;
  std::string publman;
  int check_admin = 0;
  int check_admin_use_tm = 0;  // 0 tablet, 1 file, 2 token
  std::string log_file;
};

// 0 with `settings` filled (and the operation log set by them), or 1 with the text naming the first required
// parameter that cannot be read, for the caller to show.
int ReadCheckSettings(CheckSettings& settings, std::string& message);

}  // namespace propsheet
