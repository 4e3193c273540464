// What a command's set-up leaves for the per-file operations and the
// summaries: the settings of the signing or encryption set, the key
// locations derived from them, the bound libraries and the handles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/binding/core_table.h"
#include "operations/binding/library_tables.h"

namespace contextmenu {

constexpr int base_slot_count = 14;

// The bits of cr_init's flags the set-ups and the key dialogs read.
enum : int { flag_main_key_loaded = 1, flag_generator_seeded = 2, flag_tablet_mode = 4, flag_token = 16 };

struct SignSettings {
  std::string dll_path;
  std::array<std::string, base_slot_count> sys_key;  // slots 1..14 at 0..13
  int check_signdat = 0;
  std::string publman;
  int check_admin = 0;
  int check_admin_use_tm = 0;
  int add_data_to_cms = 0;
  int cert_add = 0;  // 0..2; any other value read counts as 0
  int num_cert_add = 2;
  int use_sertif = 0;
  std::string sertif_def = "N 1";
  std::string path_user_cert = "c:\\quillmark\\cert\\*.cer";
  std::string log_file;
  int use_stop_list = 0;
  std::string stop_list = "N 1";
  std::string sertif_crl = "N 1";
  int use_mask = 0;
  std::string mask;
  std::string gk_db3;
  std::string uz_db3;
  std::string dev_sys;
  int tm_use = 0;
  int tm_gkuz = 0;
  int extsgn = 0;
  int log_use = 0;
};

struct CryptSettings {
  std::string gk_db3;
  std::string dll_path;  // the core's own path once read: its folder and "zarn_viz64.dll"
  std::string uz_db3;
  std::string skey;
  std::string log_file;
  int tm_gkuz = 0;
  std::string dev_sys;
  int tm_use = 0;
  int extsgn = 0;
  int cry_ext = 0;
  int decry_ext = 0;
  int cry_use_dir = 0;
  int decry_use_dir = 0;
  std::string cry_dir_ext;    // ends in a backslash when not empty
  std::string decry_dir_ext;  // likewise
  int ask_number = 0;
  int cr_number = 0;
  int log_use = 0;
};

// Where the keys are, from either set.
struct KeyPaths {
  int carrier_mode = 0;            // tm_use: 0 files, 1 tablet, 2 token
  std::string signature_key;       // dev_sys with files, else empty
  bool main_key_in_files = true;   // false: on the carrier
  std::string gk;                  // when main_key_in_files
  std::string uz;
};

// tm_gkuz 0: gk_db3 and uz_db3; tm_gkuz set with files: "gk.db3" and
// "uz.db3" beside dev_sys; both set: the main key is on the carrier.
KeyPaths DeriveKeyPaths(int tm_use, int tm_gkuz, const std::string& dev_sys, const std::string& gk_db3,
                        const std::string& uz_db3);

// The path in the slot a text "N k" names; empty for k outside 1..14.
std::string SlotPath(const std::array<std::string, base_slot_count>& slots, const std::string& text);

// The number of certificates a CMS signature carries for cert_add 0, 1, 2
// (relative to the chain when negative); any other cert_add as 0.
int CertificateCount(int cert_add, int num_cert_add);

struct CommandState {
  SignSettings sign;
  CryptSettings crypt;
  KeyPaths keys;
  std::string library_folder;  // dll_path through its last backslash
  std::string asn1_path;
  std::string cms_path;
  std::string stop_list_path;
  std::string stop_list_signers_path;
  std::string ca_store_path;

  platform::LibraryHandle core_module = nullptr;
  platform::LibraryHandle asn1_module = nullptr;
  platform::LibraryHandle cms_module = nullptr;
  binding::CoreTable core;
  operations::Asn1Table asn1;
  operations::CmsTable cms;

  cr_handle context = 0;
  int init_flags = 0;  // what cr_init answered with the context
  cr_handle private_key = 0;
  cr_handle network_key = 0;
  bool with_certificates = false;
  int password_tries = 0;
  int files_done = 0;
  int files_failed = 0;
  // Set when signing the current file created its empty output, which goes
  // again when the signature fails.
  bool created_output = false;
  // The certificates the last CMS signature carries.
  int embedded_certificates = 0;

  // The certificates of a CMS signing run: the CA store's and the user's
  // chains (null until loaded), the signer's certificate found beside the
  // key and its validity line for the summary.
  CrlChainNode* ca_chain = nullptr;
  CrlChainNode* user_chain = nullptr;
  std::vector<std::uint8_t> signer_certificate;
  std::string validity_text;

  // Closes the keys and the context it holds (the libraries stay).
  void release_handles();
  // Closes the signature key alone.
  void release_key();
  // Frees the chains loaded (the CMS library must still be bound).
  void free_certificate_chains();
};

}  // namespace contextmenu
