// Stand-ins of the crypto core's cr_ssl_ functions, which the suite's own
// builds do not have: each records its call and answers what a test set
// through zarn_ssl_script. Nothing is encrypted: the outputs are filled
// with a fixed pattern.
#include <cstdint>
#include <cstring>

#include "core/cr_api.h"

#ifdef _WIN32
#define STAND_IN extern "C"
#else
#define STAND_IN extern "C" __attribute__((visibility("default")))
#endif

namespace {

enum Function { encrypt_data = 0, encrypt_key = 1, decrypt_data = 2 };

struct Record {
  int calls = 0;
  int answer = 0;
  cr_handle handle = 0;  // the context or key it was given
  int length = 0;        // the buffer's length, or the letter
};

Record records[3];

int record(Function f, cr_handle handle, int length) {
  records[f].calls++;
  records[f].handle = handle;
  records[f].length = length;
  return records[f].answer;
}

void fill(void* out, std::size_t size, std::uint8_t value) {
  if (out != nullptr) std::memset(out, value, size);
}

}  // namespace

STAND_IN int cr_ssl_encrypt_data(cr_handle context, void* buffer, int length, void* iv, void* content_key) {
  (void)buffer;
  fill(iv, 8, 0x11);
  fill(content_key, 32, 0x22);
  return record(encrypt_data, context, length);
}

STAND_IN int cr_ssl_encrypt_key(cr_handle context, void* encrypted_key, void* mac, const void*, void* ukm,
                                 const void*, int letter, void* ephemeral_key) {
  fill(encrypted_key, 32, 0x33);
  fill(mac, 4, 0x44);
  fill(ukm, 8, 0x55);
  fill(ephemeral_key, 64, 0x66);
  return record(encrypt_key, context, letter);
}

STAND_IN int cr_ssl_decrypt_data(cr_handle key, const void*, const void*, const void*, const void*, const void*,
                                 void*, int length) {
  return record(decrypt_data, key, length);
}

// Sets the answer of stand-in `function` (0 encrypt_data, 1 encrypt_key,
// 2 decrypt_data) when `answer` is not -1, and reports its calls so far and
// the handle and length of the last.
STAND_IN int zarn_ssl_script(int function, int answer, int* calls, cr_handle* handle, int* length) {
  if (function < 0 || function > 2) return 32;
  Record& r = records[function];
  if (answer != -1) r.answer = answer;
  if (calls != nullptr) *calls = r.calls;
  if (handle != nullptr) *handle = r.handle;
  if (length != nullptr) *length = r.length;
  return 0;
}
