// Keys the key dialogs' tests put on a simulated tablet through the
// core's exports, as the key generation program does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"

namespace contextmenu_test {

// A signature key made on the carrier of mode `carrier` (1 the tablet in
// the reader, 2 the token).
inline void make_carrier_key(int carrier, const char* id) {
  int flags = 0;
  cr_handle context = 0, pubkey = 0;
  ASSERT_EQ(cr_init(carrier, "", "", "", nullptr, nullptr, &flags, &context), 0);
  unsigned char rom[8];
  int rom_length = 8;
  ASSERT_EQ(cr_gen_elgkey(context, nullptr, nullptr, nullptr, 0, &pubkey, id, rom, &rom_length), 0);
  cr_pkey_close(pubkey);
  cr_uninit(context);
}

inline void make_tablet_key() { make_carrier_key(1, "TABLET05"); }

// The main-key image `image` copied onto the tablet in the reader, through
// a context opened on the main key `gk` and S-box `uz` (files).
inline void copy_main_key_to_tablet(const std::string& image, const std::string& gk, const std::string& uz) {
  std::string bytes;
  ASSERT_TRUE(platform::sim::read_file(platform::to_wide(image, platform::CodePage::utf8), bytes));
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(1, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &context), 0);
  ASSERT_EQ(cr_gk_copy_tm(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr), 0);
  cr_uninit(context);
}

// A signature key made on the tablet under the master-key record `record`
// (108 bytes) of the main key `gk` and S-box `uz`.
inline void make_tablet_key_under_master_key(const std::string& gk, const std::string& uz, const void* record) {
  int flags = 0;
  cr_handle context = 0, pubkey = 0;
  ASSERT_EQ(cr_init(1, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &context), 0);
  unsigned char rom[8];
  int rom_length = 8;
  ASSERT_EQ(cr_gen_elgkey_mk(context, record, 108, nullptr, 0, &pubkey, "MKTAB007", rom, &rom_length), 0);
  cr_pkey_close(pubkey);
  cr_uninit(context);
}

}  // namespace contextmenu_test
