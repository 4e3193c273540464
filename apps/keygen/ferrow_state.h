// The program-wide state the key generation flows share: one object, made
// at start-up and handed to every flow and dialog (only the UI thread
// touches it).
#pragma once

#include <string>

#include "apps/keygen/ferrow_operations.h"
#include "apps/keygen/ferrow_settings.h"
#include "core/binding/core_table.h"
#include "operations/binding/library_tables.h"
#include "operations/keys/secret_text.h"

namespace keygen {

// What the wizard collected for the generation that follows it.
struct WizardResults {
  int kind = 0;  // 0 none, 1 one-component, 2 two-component
  bool finished = false;
  int carrier_mode = 0;
  bool reserve_area = false;
  std::wstring identifier;
  std::wstring public_key_folder;
  int output_kind = 0;  // 0 public key file, 1 certificate-of-key record, 2 PKCS#10 request
  std::wstring master_key_path;
  bool master_key_on_main_key = true;
  bool location_decided = false;
  std::wstring private_key_path;
};

// The owner texts of the printout (page 3 fills them; editing the
// identifier by hand clears them).
struct OwnerTexts {
  std::wstring full_name;
  std::wstring position;
  std::wstring organisation;
};

struct FerrowState {
  FerrowSettings settings;
  binding::CoreTable core;
  // The ASN.1 library beside the core, bound when a request is first made.
  operations::Asn1Table asn1;
  FerrowOperations operations;

  int carrier_mode = 0;  // the carrier the current flow works on
  cr_handle context = 0;
  cr_handle found_key = 0;
  cr_handle new_key = 0;

  WizardResults wizard;
  OwnerTexts owner;
  // The normalised code page 3 composed the identifier with.
  std::wstring page_code;
  // Page 3 filled the owner part of the certificate-of-key record.
  bool owner_record_ready = false;

  // Wrong main-key passwords since the carrier dialog (or, alone, the
  // password dialog) opened; whether the password dialog runs inside the
  // carrier dialog.
  int main_key_failures = 0;
  bool password_nested = false;
  // The main key's password for the carrier: wiped once cr_init has it.
  operations::SecretText carrier_password;

  // Whether the main key is read from the current carrier (kept with the
  // signature key, which is not in files).
  bool main_key_on_carrier() const { return settings.tm_gkuz != 0 && carrier_mode != 0; }

  // The end of every flow: the key handles closed, the context released.
  void close_flow();
  void close_context();
};

}  // namespace keygen
