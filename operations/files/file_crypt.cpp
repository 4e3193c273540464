#include "operations/files/file_crypt.h"

#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "operations/keys/composite_key.h"

namespace operations {
namespace {

constexpr int compress_always = 1;
constexpr int result_wrong_subscriber = 4;
constexpr int result_net_key_wrong = 42;

// The file read with the central subscriber's one-entry key for its
// recipient; 42 when none can be made.
int decode_as_central(const binding::CoreTable& core, cr_handle context, const std::string& key_file,
                      const std::string& input, const std::string& output) {
  cr_handle key = 0;
  const int made = load_composite_key(core, context, key_file, input, compress_always, &key);
  int result = result_net_key_wrong;
  if (made == 0 && key != 0) result = core.cr_file_decodeW(key, wide_path(input).c_str(), wide_path(output).c_str());
  if (key != 0) core.cr_netkey_close(key);
  return result;
}

}  // namespace

int encrypt_one_file(const binding::CoreTable& core, cr_handle net_key, int recipient, const std::string& input,
                     const std::string& output) {
  const int result = output == input ? file_openable(input) : 0;
  if (result != 0) return result;
  return core.cr_file_encodeW(net_key, recipient, wide_path(input).c_str(), wide_path(output).c_str());
}

int decrypt_one_file(const binding::CoreTable& core, cr_handle context, cr_handle net_key, const std::string& key_file,
                     const std::string& input, const std::string& output) {
  int result = output == input ? file_openable(input) : 0;
  if (result == 0) result = core.cr_file_decodeW(net_key, wide_path(input).c_str(), wide_path(output).c_str());
  if (result == result_net_key_wrong || result == result_wrong_subscriber)
    result = decode_as_central(core, context, key_file, input, output);
  return result;
}

}  // namespace operations
