/*
 * Lists the fixture users and opens a user's key file in a core context of its own. The
 * constructor starts the context first, then loads the key with the bytes of mask.key, and result_
 * holds the answer of the last step made. The record is derived from the open key on request, and
 * the destructor closes the key before its context.
 */
#include "cms/tests/suite_keys.h"

#include <fstream>
#include <iterator>

namespace cms_test {
namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<FixtureUser> users_of(const std::string& folder) {
  return {{folder, "user_A", 'A'}, {folder, "user_B", 'B'}, {folder, "user_C", 'C'}, {folder, "user_XA", 'X'},
          {folder, "user_XB", 'Y'}};
}

}  // namespace

std::vector<FixtureUser> committed_users() {
  // The chain's second user is on set C, not B.
  std::vector<FixtureUser> users = {{CMS_CHAIN_DIR, "user1", 'A'}, {CMS_CHAIN_DIR, "user2", 'C'}};
  for (const FixtureUser& user : users_of(ASN1_PKI_DIR)) users.push_back(user);
  return users;
}

std::vector<FixtureUser> pki_users(const std::string& folder) { return users_of(folder); }

SuiteKey::SuiteKey(const FixtureUser& user) {
  const std::string main_key = SUITE_MAIN_KEY_DIR, master = SUITE_MASTER_KEY_DIR;
  int flags = 0;
  result_ = cr_init(0, (main_key + "/gk_plain.db3").c_str(), (main_key + "/uz.db3").c_str(), "", nullptr, nullptr,
                    &flags, &context_);
  // With no context result_ keeps cr_init's answer, and both handles stay 0 for the destructor.
  if (context_ == 0) return;
  const std::vector<unsigned char> record = file_bytes(master + "/mask.key");
  char id[100] = {};
  int id_size = sizeof id;
  result_ = cr_load_elgkey_mk(context_, record.data(), static_cast<int>(record.size()),
                              user.path("_suite.key").c_str(), 0, nullptr, nullptr, id, &id_size, &key_);
}

SuiteKey::~SuiteKey() {
  if (key_ != 0) cr_elgkey_close(context_, key_);
  if (context_ != 0) cr_uninit(context_);
}

std::vector<unsigned char> SuiteKey::record() const {
  std::vector<unsigned char> record(256);
  cr_handle public_key = 0;
  if (cr_gen_pubkey(context_, key_, &public_key) != 0) return {};
  char id[33] = {};
  int id_size = sizeof id, size = 256;
  const int result = cr_pkey_getinfo(public_key, id, &id_size, record.data(), &size);
  // Closed before the result is looked at, so a failed read does not leave the handle open.
  cr_pkey_close(public_key);
  return result == 0 ? record : std::vector<unsigned char>();
}

}  // namespace cms_test
