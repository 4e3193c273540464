// The fixture users' keys (testing/gost_pki) as the crypto core's key
// files, bound to the signature-key tests' master key: opened in a host
// context under those tests' main key, ready to be handed to UseUser.
#pragma once

#include <string>
#include <vector>

#include "core/cr_api.h"

namespace cms_test {

struct FixtureUser {
  std::string folder;  // the set's folder
  std::string name;    // <name>.key (OpenSSL), <name>_suite.key, <name>.pem / .der
  char letter;         // the parameter set's letter in the key file

  std::string path(const std::string& suffix) const { return folder + "/" + name + suffix; }
};

// Every user of the committed sets: the chain's two users and the PKI set's
// five, one per parameter set.
std::vector<FixtureUser> committed_users();

// The users of a set made afresh in `folder` by make_gost_pki.sh.
std::vector<FixtureUser> pki_users(const std::string& folder);

// The key file opened with cr_load_elgkey_mk in a context of its own;
// result() is the first failing answer, 0 when the key is open.
class SuiteKey {
 public:
  explicit SuiteKey(const FixtureUser& user);
  ~SuiteKey();
  SuiteKey(const SuiteKey&) = delete;
  SuiteKey& operator=(const SuiteKey&) = delete;

  int result() const { return result_; }
  cr_handle context() const { return context_; }
  cr_handle key() const { return key_; }
  // The key's 256-byte public-key record (cr_pkey_getinfo).
  std::vector<unsigned char> record() const;

 private:
  int result_ = -1;
  cr_handle context_ = 0;
  cr_handle key_ = 0;
};

}  // namespace cms_test
