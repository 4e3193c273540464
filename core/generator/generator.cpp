// The generator's state, its step, output, seeding, export and check value.
#include "core/generator/generator.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/generator/generator_internal.h"
#include "core/generator/generator_status.h"
#include "core/generator/generator_testing.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/result_codes.h"
#include "platform/file_system.h"
#include "platform/lock.h"
#include "platform/secure_wipe.h"

namespace {

// How many samples may fail the statistical test before seeding is refused.
constexpr int seeding_tries = 5;

// In the state, bytes 0 to 3 are the step counter, 0 to 7 the synchro of the first part, 8 to 39
// the output, and 40 to 71 are never handed out by generator_output or generator_get32. Both
// members are used under the generator lock.
struct Generator {
  std::uint8_t state[GENERATOR_STATE_SIZE];
  gost_cipher_ctx cipher;  // the built-in S-box; slot 0 keyed per operation
};

Generator& generator() {
  static Generator instance{};
  return instance;
}

// Functions ending in _locked expect the caller to hold this lock. The others take it themselves,
// so they are called here only while it is free.
platform::Lock& generator_lock() {
  static platform::Lock lock;
  return lock;
}

// Atomic because callers test it before taking the lock; it becomes true only once the cipher
// context is loaded.
std::atomic<bool> initialised{false};

// Read by generator_init alone, so a change takes effect only at the next initialisation that
// really runs.
const std::uint8_t* init_key_record = gost_cipher_builtin_key_record;
std::size_t init_key_size = GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE;
const std::uint8_t* init_sbox_record = gost_cipher_builtin_sbox_record;
std::size_t init_sbox_size = GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE;

// Replaceable so that a test can make generator_get32 repeatable.
std::uint32_t (*time_stamp_source)() = platform::time_stamp_low;
bool system_entropy_enabled = true;

// Enciphers s[lo + 8 .. lo + 39] in cipher-feedback mode, s[lo .. lo + 7]
// being the synchro, under the key s[key_lo .. key_lo + 31].
void encipher_part(Generator& g, int lo, int key_lo) {
  std::uint8_t key[32];
  std::memcpy(key, g.state + key_lo, sizeof key);
  // Slot 0 is loaded for every part, so whatever key another operation left there does not matter.
  gost_cipher_op(&g.cipher, GOST_CIPHER_LOAD_0, key);
  gost_cipher_process_direct(&g.cipher, GOST_CIPHER_CFB_ENCRYPT, g.state + lo, g.state + lo, 40);
  platform::secure_wipe(key, sizeof key);
}

// One step; the caller holds the generator lock.
void step_locked(Generator& g, std::uint32_t counter_add = 0) {
  std::uint32_t counter = 0;
  ByteReader(g.state, 4).get_u32_le(&counter);
  // The sum wraps at 32 bits. A counter of 5 with 16 to add becomes 22, stored as 16 00 00 00 in
  // hexadecimal.
  ByteWriter(g.state, 4).put_u32_le(counter + counter_add + 1);
  // The order matters, as each part works with what the one before changed: bytes 8 to 39 under
  // the key in 40 to 71, then 40 to 71 under the key in 0 to 31, then 8 to 39 again under the new
  // 40 to 71. No part overwrites its own key.
  encipher_part(g, 0, 40);
  encipher_part(g, 32, 0);
  encipher_part(g, 0, 40);
}

void set_seeded(bool seeded) { core::generator_seeded().store(seeded); }

bool seeded() { return core::generator_seeded().load(); }

// XORs `count` bytes into the state cyclically.
void mix_locked(Generator& g, const std::uint8_t* bytes, std::size_t count) {
  // With the registry's 80 bytes, bytes 72 to 79 wrap round onto state bytes 0 to 7.
  for (std::size_t i = 0; i < count; ++i) g.state[i % GENERATOR_STATE_SIZE] ^= bytes[i];
}

void mix(const std::uint8_t* bytes, std::size_t count) {
  platform::LockGuard guard(generator_lock());
  mix_locked(generator(), bytes, count);
}

// Fresh bytes of the system's generator into the state; the caller holds
// the lock. False when the system generator fails.
bool mix_system_entropy_locked(Generator& g) {
  // A disabled source counts as success, so callers carry on with the state unchanged.
  if (!system_entropy_enabled) return true;
  std::uint8_t fresh[GENERATOR_STATE_SIZE];
  bool ok = generator_system_entropy(fresh, sizeof fresh);
  if (ok) mix_locked(g, fresh, sizeof fresh);
  platform::secure_wipe(fresh, sizeof fresh);
  return ok;
}

}  // namespace

cr_result generator_init() {
  if (initialised.load()) return CR_OK;
  platform::LockGuard guard(generator_lock());
  // Checked again under the lock: another thread may have finished the loading while this one
  // waited.
  if (initialised.load()) return CR_OK;
  Generator& g = generator();
  int code = gost_cipher_load_key(&g.cipher, init_key_record, init_key_size, init_sbox_record, init_sbox_size,
                                  nullptr);
  // The flag stays clear on failure, so a later call tries the loading again.
  if (code != GOST_CIPHER_OK) return CR_ERR_SELF_TEST + code;
  initialised.store(true);
  return CR_OK;
}

cr_result generator_ready() { return seeded() ? CR_OK : CR_ERR_NO_RANDOM; }

cr_result generator_output(std::uint8_t* buffer, int count) {
  // The seeded flag is deliberately not required, because generator_seed draws its test sample
  // here before setting it.
  if (!initialised.load()) return CR_ERR_NO_RANDOM;
  if (buffer == nullptr || count < 0) return CR_ERR_PARAM;
  platform::LockGuard guard(generator_lock());
  Generator& g = generator();
  for (int done = 0; done < count; done += static_cast<int>(GENERATOR_STEP_OUTPUT)) {
    step_locked(g);
    // A count of 70 takes three steps and copies 32, 32 and 6 bytes; a count of 0 takes none.
    int n = count - done < static_cast<int>(GENERATOR_STEP_OUTPUT) ? count - done : static_cast<int>(GENERATOR_STEP_OUTPUT);
    std::memcpy(buffer + done, g.state + 8, static_cast<std::size_t>(n));
  }
  return CR_OK;
}

cr_result generator_seed(const std::uint8_t* data, int length) {
  if (data == nullptr || length != static_cast<int>(GENERATOR_STATE_SIZE)) return CR_ERR_PARAM;
  if (!initialised.load()) return CR_ERR_NOT_INIT;
  {
    // The block releases the lock before mix and generator_output, which take it themselves.
    platform::LockGuard guard(generator_lock());
    Generator& g = generator();
    // XOR keeps the unpredictability already in a seeded state; an unseeded state is simply
    // replaced.
    if (seeded()) mix_locked(g, data, GENERATOR_STATE_SIZE);
    else std::memcpy(g.state, data, GENERATOR_STATE_SIZE);
    if (!mix_system_entropy_locked(g)) {
      set_seeded(false);
      return CR_ERR_NOT_INIT;
    }
  }
  std::uint8_t extra[80];
  // The registry and the reader are optional: when one gives nothing, seeding goes on without it.
  if (generator_registry_entropy(extra)) mix(extra, 80);
  if (generator_reader_entropy(extra)) mix(extra, GENERATOR_STATE_SIZE);
  platform::secure_wipe(extra, sizeof extra);

  std::vector<std::uint8_t> sample(GENERATOR_TEST_BYTES);
  cr_result result = CR_ERR_NO_RANDOM;
  // Each try draws the next 3200 steps of output, so a repeat tests new bytes without any new
  // seed.
  for (int attempt = 0; attempt < seeding_tries; ++attempt) {
    if (generator_output(sample.data(), static_cast<int>(sample.size())) != CR_OK) {
      result = CR_ERR_NOT_INIT;
      break;
    }
    if (generator_statistical_test(sample.data(), sample.size())) {
      result = CR_OK;
      break;
    }
  }
  platform::secure_wipe(sample.data(), sample.size());
  // A failed reseeding also clears a flag that was set before the call.
  set_seeded(result == CR_OK);
  return result;
}

cr_result generator_get32(std::uint8_t out[32]) {
  if (out == nullptr) return CR_ERR_PARAM;
  if (!initialised.load()) return CR_ERR_NO_RANDOM;
  // Seeding runs before the lock is taken, since generator_seed locks for itself.
  if (!seeded()) {
    cr_result result = generator_seed_external(nullptr);
    if (result != CR_OK) return result;
  }
  platform::LockGuard guard(generator_lock());
  Generator& g = generator();
  step_locked(g, time_stamp_source());
  std::memcpy(out, g.state + 8, GENERATOR_STEP_OUTPUT);
  return CR_OK;
}

cr_result generator_fill(std::uint8_t* buffer, int count) {
  if (buffer == nullptr || count < 0) return CR_ERR_PARAM;
  std::uint8_t chunk[GENERATOR_STEP_OUTPUT];
  cr_result result = CR_OK;
  // The lock is taken per 32-byte chunk, so other threads may draw in between. Bytes copied before
  // a failure stay in the buffer, so the caller has to check the code.
  for (int done = 0; done < count && result == CR_OK; done += static_cast<int>(GENERATOR_STEP_OUTPUT)) {
    result = generator_get32(chunk);
    if (result != CR_OK) break;
    int n = count - done < static_cast<int>(GENERATOR_STEP_OUTPUT) ? count - done : static_cast<int>(GENERATOR_STEP_OUTPUT);
    std::memcpy(buffer + done, chunk, static_cast<std::size_t>(n));
  }
  platform::secure_wipe(chunk, sizeof chunk);
  return result;
}

cr_result generator_state_export(std::uint8_t out[GENERATOR_STATE_SIZE], std::uint32_t* check) {
  if (out == nullptr) return CR_ERR_PARAM;
  if (!initialised.load() || !seeded()) return CR_ERR_NO_RANDOM;
  platform::LockGuard guard(generator_lock());
  Generator& g = generator();
  std::uint8_t live[GENERATOR_STATE_SIZE];
  // The step works in place on the one state, so the live bytes are set aside while the masked
  // copy is stepped, then put back.
  std::memcpy(live, g.state, sizeof live);
  for (std::uint8_t& b : g.state) b ^= generator_export_mask;
  step_locked(g);
  std::memcpy(out, g.state, GENERATOR_STATE_SIZE);
  // This loads another key into slot 0, which is harmless because the next step loads its own.
  std::uint32_t value = generator_internal::check_value_locked(&g.cipher, out, GENERATOR_STATE_SIZE);
  std::memcpy(g.state, live, sizeof live);
  platform::secure_wipe(live, sizeof live);
  step_locked(g);
  // The export is one invertible step from the masked live state: without
  // fresh bytes the stored state would tell every later output.
  if (!mix_system_entropy_locked(g)) {
    set_seeded(false);
    // Wiped so that the caller cannot store a state after the refresh of the live one has failed.
    platform::secure_wipe(out, GENERATOR_STATE_SIZE);
    return CR_ERR_NO_RANDOM;
  }
  if (check != nullptr) *check = value;
  return CR_OK;
}

std::uint32_t record_check_value(const void* data, std::size_t length) {
  if (data == nullptr || length == 0 || !initialised.load()) return 0;
  // Needed even though the state is not read: the check value borrows the generator's cipher
  // context.
  platform::LockGuard guard(generator_lock());
  return generator_internal::check_value_locked(&generator().cipher, data, length);
}

namespace generator_internal {

std::uint32_t check_value_locked(gost_cipher_ctx* cipher, const void* data, std::size_t length) {
  std::uint8_t key[32];
  std::memcpy(key, generator_check_key, sizeof key);
  gost_cipher_op(cipher, GOST_CIPHER_LOAD_0, key);
  platform::secure_wipe(key, sizeof key);
  std::uint8_t value[4] = {};
  // The cipher takes a signed 32-bit length, so longer data gives 0, the same result as a cipher
  // failure.
  if (length > 0x7FFFFFFF ||
      gost_cipher_process_direct(cipher, GOST_CIPHER_IMITO, data, value, static_cast<std::int32_t>(length)) !=
          GOST_CIPHER_OK)
    return 0;
  std::uint32_t check = 0;
  ByteReader(value, sizeof value).get_u32_le(&check);
  return check;
}

}  // namespace generator_internal

namespace generator_testing {

// Leaves the cipher loaded, so the next generator_get32 seeds externally instead of failing as
// uninitialised.
void forget_seed() {
  platform::LockGuard guard(generator_lock());
  platform::secure_wipe(generator().state, GENERATOR_STATE_SIZE);
  set_seeded(false);
}

void uninitialise() {
  platform::LockGuard guard(generator_lock());
  gost_cipher_wipe(&generator().cipher);
  platform::secure_wipe(generator().state, GENERATOR_STATE_SIZE);
  set_seeded(false);
  // With the flag cleared, the next generator_init loads the current records again.
  initialised.store(false);
}

void set_init_records(const std::uint8_t* key_record, std::size_t key_size, const std::uint8_t* sbox_record,
                      std::size_t sbox_size) {
  // If either record is missing both built-in ones are used, so a built-in record is never paired
  // with a given one.
  bool builtin = key_record == nullptr || sbox_record == nullptr;
  init_key_record = builtin ? gost_cipher_builtin_key_record : key_record;
  init_key_size = builtin ? GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE : key_size;
  init_sbox_record = builtin ? gost_cipher_builtin_sbox_record : sbox_record;
  init_sbox_size = builtin ? GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE : sbox_size;
}

void get_state(std::uint8_t out[GENERATOR_STATE_SIZE]) {
  platform::LockGuard guard(generator_lock());
  std::memcpy(out, generator().state, GENERATOR_STATE_SIZE);
}

// State and flag change under one lock, and no entropy is mixed in, so later steps start from
// exactly these bytes.
void set_state(const std::uint8_t in[GENERATOR_STATE_SIZE], bool seeded_flag) {
  platform::LockGuard guard(generator_lock());
  std::memcpy(generator().state, in, GENERATOR_STATE_SIZE);
  set_seeded(seeded_flag);
}

void set_time_stamp_source(std::uint32_t (*source)()) {
  time_stamp_source = source != nullptr ? source : platform::time_stamp_low;
}

void set_system_entropy(bool enabled) { system_entropy_enabled = enabled; }

}  // namespace generator_testing
