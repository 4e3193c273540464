/*
 * Turns settings into key paths, slot paths and certificate counts, and closes what a run holds in
 * CommandState. The conversions depend only on their arguments. The release methods zero each
 * handle or pointer after use, so a repeated call finds nothing left to close.
 */
#include "shell/contextmenu/command_state.h"

#include "operations/files/path_parts.h"

namespace contextmenu {

KeyPaths DeriveKeyPaths(int tm_use, int tm_gkuz, const std::string& dev_sys, const std::string& gk_db3,
                        const std::string& uz_db3) {
  KeyPaths paths;
  paths.carrier_mode = tm_use;
  if (tm_use == 0) paths.signature_key = dev_sys;
  if (tm_gkuz == 0) {
    paths.gk = gk_db3;
    paths.uz = uz_db3;
  } else if (tm_use == 0) {
    // The separator is kept: "c:\keys\dev.sys" gives "c:\keys\gk.db3". A bare file name gives an
    // empty folder, so both names are then relative to the current directory.
    const std::size_t separator = operations::last_separator(dev_sys);
    const std::string folder = separator == std::string::npos ? std::string() : dev_sys.substr(0, separator + 1);
    paths.gk = folder + "gk.db3";
    paths.uz = folder + "uz.db3";
  } else {
    paths.main_key_in_files = false;
  }
  return paths;
}

std::string SlotPath(const std::array<std::string, base_slot_count>& slots, const std::string& text) {
  const int k = operations::slot_number(text);
  // Slots count from 1 and the array from 0: "N 14" reads element 13, and "N 15" gives an empty
  // path.
  return k >= 1 && k <= base_slot_count ? slots[static_cast<std::size_t>(k - 1)] : std::string();
}

int CertificateCount(int cert_add, int num_cert_add) {
  if (cert_add == 1) return -1;
  if (cert_add == 2) return num_cert_add;
  return -2;
}

void CommandState::release_key() {
  if (private_key != 0 && core.cr_elgkey_close != nullptr) core.cr_elgkey_close(context, private_key);
  private_key = 0;
}

// Keys go before the context, because closing the signature key takes the context as an argument.
void CommandState::release_handles() {
  release_key();
  if (network_key != 0 && core.cr_netkey_close != nullptr) core.cr_netkey_close(network_key);
  network_key = 0;
  if (context != 0 && core.cr_uninit != nullptr) core.cr_uninit(context);
  context = 0;
  init_flags = 0;
}

void CommandState::free_certificate_chains() {
  if (cms.FreeCertificateChain != nullptr) {
    if (ca_chain != nullptr) cms.FreeCertificateChain(ca_chain);
    if (user_chain != nullptr) cms.FreeCertificateChain(user_chain);
  }
  ca_chain = nullptr;
  user_chain = nullptr;
}

}  // namespace contextmenu
