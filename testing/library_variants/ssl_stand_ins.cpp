// Stand-ins of the crypto core's cr_ssl_ functions, which the suite's own
// builds do not have: nothing is enciphered. Each call is recorded and
// answers what a test scripted (ssl_stand_ins.h).
#include "testing/library_variants/ssl_stand_ins.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/cr_api.h"

#ifdef _WIN32
#define STAND_IN extern "C"
#else
#define STAND_IN extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Call {
  int function = 0;
  cr_handle handle = 0;
  int number = 0;
  bool given[zarn_ssl_field_count] = {};
  Bytes fields[zarn_ssl_field_count];
};

constexpr int kEveryCall = -1;
constexpr std::size_t kSpareBytes = 10;

std::vector<Call> calls;
int counts[3] = {};
std::map<std::pair<int, int>, int> answers;                    // (function, call)
std::map<std::pair<int, int>, Bytes> outputs[zarn_ssl_field_count];  // (function, call)

Call& begin(int function, cr_handle handle, int number) {
  calls.push_back(Call{});
  Call& call = calls.back();
  call.function = function;
  call.handle = handle;
  call.number = number;
  return call;
}

void given(Call& call, int field, const void* bytes, std::size_t size) {
  call.given[field] = true;
  if (bytes != nullptr) call.fields[field].assign(static_cast<const std::uint8_t*>(bytes),
                                                  static_cast<const std::uint8_t*>(bytes) + size);
}

const Bytes* scripted(int function, int field, int call) {
  auto own = outputs[field].find({function, call});
  if (own != outputs[field].end()) return &own->second;
  auto every = outputs[field].find({function, kEveryCall});
  return every != outputs[field].end() ? &every->second : nullptr;
}

// The scripted bytes, or `size` bytes of `pattern`.
void write(int function, int field, int call, void* out, std::size_t size, std::uint8_t pattern) {
  if (out == nullptr) return;
  const Bytes* bytes = scripted(function, field, call);
  for (std::size_t i = 0; i < size; ++i)
    static_cast<std::uint8_t*>(out)[i] =
        bytes != nullptr && !bytes->empty() ? (*bytes)[i % bytes->size()] : static_cast<std::uint8_t>(pattern + i);
}

void apply_keystream(int function, int call, void* buffer, int length) {
  const Bytes* stream = scripted(function, zarn_ssl_buffer, call);
  if (buffer == nullptr || stream == nullptr || stream->empty()) return;
  for (int i = 0; i < length; ++i) static_cast<std::uint8_t*>(buffer)[i] ^= (*stream)[i % stream->size()];
}

int answer(int function, int call) {
  auto own = answers.find({function, call});
  if (own != answers.end()) return own->second;
  auto every = answers.find({function, kEveryCall});
  return every != answers.end() ? every->second : 0;
}

bool valid(int function) { return function >= 0 && function <= 2; }

}  // namespace

STAND_IN int cr_ssl_encrypt_data(cr_handle context, void* buffer, int length, void* iv, void* content_key) {
  const int n = counts[zarn_ssl_encrypt_data]++;
  Call& call = begin(zarn_ssl_encrypt_data, context, length);
  given(call, zarn_ssl_buffer, buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
  apply_keystream(zarn_ssl_encrypt_data, n, buffer, length);
  // The spare bytes past the content are the function's to use.
  if (buffer != nullptr && length >= 0) std::memset(static_cast<std::uint8_t*>(buffer) + length, 0xEE, kSpareBytes);
  write(zarn_ssl_encrypt_data, zarn_ssl_iv, n, iv, 8, 0x11);
  write(zarn_ssl_encrypt_data, zarn_ssl_content_key, n, content_key, 32, 0x22);
  return answer(zarn_ssl_encrypt_data, n);
}

STAND_IN int cr_ssl_encrypt_key(cr_handle context, void* encrypted_key, void* mac, const void* content_key, void* ukm,
                                 const void* recipient_key, int letter, void* ephemeral_key) {
  const int n = counts[zarn_ssl_encrypt_key]++;
  Call& call = begin(zarn_ssl_encrypt_key, context, letter);
  given(call, zarn_ssl_content_key, content_key, 32);
  given(call, zarn_ssl_recipient_key, recipient_key, 64);
  write(zarn_ssl_encrypt_key, zarn_ssl_encrypted_key, n, encrypted_key, 32, 0x33);
  write(zarn_ssl_encrypt_key, zarn_ssl_mac, n, mac, 4, 0x44);
  write(zarn_ssl_encrypt_key, zarn_ssl_ukm, n, ukm, 8, 0x55);
  write(zarn_ssl_encrypt_key, zarn_ssl_ephemeral_key, n, ephemeral_key, 64, 0x66);
  return answer(zarn_ssl_encrypt_key, n);
}

STAND_IN int cr_ssl_decrypt_data(cr_handle key, const void* mac, const void* encrypted_key, const void* ephemeral_key,
                                 const void* ukm, const void* iv, void* buffer, int length) {
  const int n = counts[zarn_ssl_decrypt_data]++;
  Call& call = begin(zarn_ssl_decrypt_data, key, length);
  given(call, zarn_ssl_mac, mac, 4);
  given(call, zarn_ssl_encrypted_key, encrypted_key, 32);
  given(call, zarn_ssl_ephemeral_key, ephemeral_key, 64);
  given(call, zarn_ssl_ukm, ukm, 8);
  given(call, zarn_ssl_iv, iv, 8);
  given(call, zarn_ssl_buffer, buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
  // Deciphered in place whatever the answer, as a failing cipher may leave it.
  apply_keystream(zarn_ssl_decrypt_data, n, buffer, length);
  return answer(zarn_ssl_decrypt_data, n);
}

STAND_IN void zarn_ssl_reset(void) {
  calls.clear();
  for (int& count : counts) count = 0;
  answers.clear();
  for (auto& field : outputs) field.clear();
}

STAND_IN int zarn_ssl_set_answer(int function, int call, int value) {
  if (!valid(function) || call < kEveryCall) return 32;
  answers[{function, call}] = value;
  return 0;
}

STAND_IN int zarn_ssl_set_output(int function, int call, int field, const unsigned char* bytes, int length) {
  if (!valid(function) || call < kEveryCall || field < 0 || field >= zarn_ssl_field_count || length < 0 ||
      (bytes == nullptr && length != 0))
    return 32;
  outputs[field][{function, call}] = Bytes(bytes, bytes + length);
  return 0;
}

STAND_IN int zarn_ssl_call_count(void) { return static_cast<int>(calls.size()); }

STAND_IN int zarn_ssl_call(int index, int* function, int64_t* handle, int* number) {
  if (index < 0 || index >= static_cast<int>(calls.size())) return 32;
  const Call& call = calls[static_cast<std::size_t>(index)];
  if (function != nullptr) *function = call.function;
  if (handle != nullptr) *handle = static_cast<int64_t>(call.handle);
  if (number != nullptr) *number = call.number;
  return 0;
}

STAND_IN int zarn_ssl_call_field(int index, int field, unsigned char* out, int* size) {
  if (index < 0 || index >= static_cast<int>(calls.size()) || field < 0 || field >= zarn_ssl_field_count ||
      size == nullptr)
    return 32;
  const Call& call = calls[static_cast<std::size_t>(index)];
  if (!call.given[field]) return 32;
  const int needed = static_cast<int>(call.fields[field].size());
  if (out == nullptr || *size < needed) {
    const bool query = out == nullptr;
    *size = needed;
    return query ? 0 : 49;
  }
  if (needed != 0) std::memcpy(out, call.fields[field].data(), call.fields[field].size());
  *size = needed;
  return 0;
}
