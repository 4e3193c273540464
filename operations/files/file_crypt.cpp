/*
 * Encrypts or decrypts one file through the core calls, and gives decryption a second try. That
 * try reads the key file afresh, builds a key for the recipient named in the encrypted file, and
 * runs only when the first answer is 4 or 42. Other results go back to the caller as they came.
 */
#include "operations/files/file_crypt.h"

#include "operations/files/core_file_calls.h"
#include "operations/files/file_checks.h"
#include "operations/keys/composite_key.h"

namespace operations {
namespace {

constexpr int compress_always = 1;
constexpr int result_wrong_subscriber = 4;
constexpr int result_cannot_open = 12;
constexpr int result_net_key_wrong = 42;

// The file read with the central subscriber's one-entry key for its
// recipient; 42 when none can be made, `first` when the user is not the
// centre and that answer is kept.
int decode_as_central(const binding::CoreTable& core, cr_handle context, const std::string& key_file,
                      const std::string& input, const std::string& output, OffCentre off_centre, int first) {
  cr_handle key = 0;
  bool central = false;
  const int made = load_composite_key(core, context, key_file, input, compress_always, &key, &central);
  // A key file that did not open also leaves `central` false, so 12 is excluded here: it ends in
  // 42 even under `first_answer`.
  if (!central && off_centre == OffCentre::first_answer && made != result_cannot_open) return first;
  int result = result_net_key_wrong;
  // A result of 0 can come with no key when none could be made, so both are checked before
  // decoding.
  if (made == 0 && key != 0) result = core_file_decode(core, key, input, output);
  if (key != 0) core.cr_netkey_close(key);
  return result;
}

}  // namespace

int encrypt_one_file(const binding::CoreTable& core, cr_handle net_key, int recipient, const std::string& input,
                     const std::string& output) {
  // For work in place the input must open first; if it does not, its code is returned before the
  // core is called.
  const int result = output == input ? file_openable(input) : 0;
  if (result != 0) return result;
  return core_file_encode(core, net_key, recipient, input, output);
}

int decrypt_one_file(const binding::CoreTable& core, cr_handle context, cr_handle net_key, const std::string& key_file,
                     const std::string& input, const std::string& output, OffCentre off_centre) {
  int result = output == input ? file_openable(input) : 0;
  if (result == 0) result = core_file_decode(core, net_key, input, output);
  if (result == result_net_key_wrong || result == result_wrong_subscriber)
    result = decode_as_central(core, context, key_file, input, output, off_centre, result);
  return result;
}

}  // namespace operations
