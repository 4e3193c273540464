// The signature key as the program's settings place it: under the master
// key (its record in a file, the key on a tablet or token or in a file), on
// a tablet or token (17 attempts), or in a file with the password typed;
// then the generator's key, and the signer's identifier. With CMS
// signatures the user's certificates are read first.
#pragma once

#include <string>

#include "core/binding/core_table.h"
#include "operations/binding/library_tables.h"
#include "operations/keys/generator_key.h"
#include "operations/keys/key_result.h"
#include "operations/keys/prompter.h"
#include "operations/keys/removable.h"
#include "operations/keys/signature_key.h"
#include "operations/keys/tablet_wait.h"
#include "operations/keys/user_certs.h"

namespace operations {

constexpr int key_password_max = 6;
constexpr int tablet_attempts = 17;

// Where the key is: the program's settings.
struct SignKeyPlace {
  int carrier = 0;                // 0 files, 1 tablet, 2 token
  bool under_master_key = false;  // the key's record is kept under the master key
  bool cms = false;               // CMS signatures: the user's certificates too
  std::string key_path;           // the key file (UTF-8), on a removable drive
  std::string record_path;        // the master-key record's file
  std::string user_cert_mask;     // the user's certificates
};

struct SignKeyTexts {
  RemovableTexts removable;
  UserCertTexts certificates;
  TabletWaitTexts wait;
  GeneratorKeyTexts generator;
  std::string attach_tablet;          // before each attempt on the carrier
  std::string attempt_end;            // after each attempt
  std::string log_tablet_unreadable;  // the attempts are spent
  std::string tablet_unreadable;
  std::string log_record_unreadable;  // {}: the record's path
  std::string record_unreadable;      // {}: the record's path
  std::string log_key_unreadable;     // under the master key, from a file
  std::string key_unreadable;
  std::string record_file_fault;      // why, after key_unreadable: code 13
  std::string key_file_fault;         // code 15
  std::string record_decrypt_fault;   // code 9
  std::string log_key_file_missing;   // {}: the key file
  std::string key_file_missing;       // {}: the key file
  std::string key_load_error;         // {}: the code
  std::string password_prompt;
  std::string log_password_failed;
  std::string password_failed;
  std::string log_generator_failed;
  std::string generator_failed;
};

struct SignKey {
  cr_handle key = 0;
  std::string signer_id;          // UTF-8
  CertificateStore certificates;  // with CMS signatures
};

// Loads the key into `loaded` in the open `context`: done, or why not;
// nothing stays open when it fails.
KeyResult load_sign_key(const binding::CoreTable& core, const Asn1Table& asn1, cr_handle context, Prompter& prompter,
                        const SignKeyPlace& place, const SignKeyTexts& texts, SignKey& loaded);

}  // namespace operations
