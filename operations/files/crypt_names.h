// The names of encrypted and decrypted files: ".CRY" added on encryption
// and taken off on decryption (".DECRY" the other way round), each as the
// naming settings ask, in a folder of its own or beside the input.
#pragma once

#include <string>

namespace operations {

struct CryptNaming {
  bool cry_ext = false;    // ".CRY" on encrypted files
  bool decry_ext = false;  // ".DECRY" on decrypted files
  bool cry_use_dir = false;
  bool decry_use_dir = false;
  std::string cry_dir;    // ends in a backslash when not empty
  std::string decry_dir;  // likewise
};

// The naming of a program's settings set, which holds the six values under
// their registry names.
template <typename Settings>
CryptNaming crypt_naming(const Settings& settings) {
  CryptNaming naming;
  naming.cry_ext = settings.cry_ext != 0;
  naming.decry_ext = settings.decry_ext != 0;
  naming.cry_use_dir = settings.cry_use_dir != 0;
  naming.decry_use_dir = settings.decry_use_dir != 0;
  naming.cry_dir = settings.cry_dir_ext;
  naming.decry_dir = settings.decry_dir_ext;
  return naming;
}

// The endings compare case-sensitively and are dropped only with at least
// two characters before them.
std::string encrypted_name(const CryptNaming& naming, const std::string& input);
std::string decrypted_name(const CryptNaming& naming, const std::string& input);

}  // namespace operations
