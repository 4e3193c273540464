// The core build of binding row A (every function, the cr_ssl_ ones as
// scriptable stand-ins) loaded into a test's own process: its contexts and
// keys for a session handed to the CMS library, and the stand-ins' script
// and record (ssl_stand_ins.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/binding/core_table.h"
#include "core/cr_api.h"
#include "platform/library.h"
#include "testing/library_variants/ssl_stand_ins.h"

namespace testing_support {

struct SslCall {
  int function = -1;
  std::int64_t handle = 0;
  int number = 0;  // the length or the letter
  std::vector<std::uint8_t> fields[zarn_ssl_field_count];
  bool given[zarn_ssl_field_count] = {};
};

class SslCore {
 public:
  // Loads the build at `path`; ok() says whether every function was found.
  explicit SslCore(const std::wstring& path);
  ~SslCore();
  SslCore(const SslCore&) = delete;
  SslCore& operator=(const SslCore&) = delete;

  bool ok() const { return ok_; }
  platform::LibraryHandle module() const { return module_; }

  // A files context of the build, kept until the object goes.
  cr_handle context() const { return context_; }
  // Seeds the build's generator from the random-number library (scripted
  // input, ZARN_RANDOM_SCRIPT), so that its contexts find it ready.
  bool seed_generator() const;
  // A key of this build from a 32-byte private key taken as it stands
  // (closed with the object); 0 on failure.
  cr_handle load_key(const std::uint8_t private_key[32]);
  // The key's 64-byte public key (X then Y) as the core's record gives it.
  std::vector<std::uint8_t> public_key(cr_handle key) const;

  void reset() const { reset_(); }
  void set_answer(int function, int call, int answer) const { set_answer_(function, call, answer); }
  void set_output(int function, int call, int field, const std::vector<std::uint8_t>& bytes) const;
  std::vector<SslCall> calls() const;
  // The calls of one function, in order.
  std::vector<SslCall> calls_of(int function) const;

 private:
  template <typename Function>
  void find(const char* name, Function& slot);

  platform::LibraryHandle module_ = nullptr;
  bool ok_ = false;
  cr_handle context_ = 0;
  std::vector<cr_handle> keys_;
  binding::CoreTable core_;
  zarn_ssl_reset_function reset_ = nullptr;
  zarn_ssl_set_answer_function set_answer_ = nullptr;
  zarn_ssl_set_output_function set_output_ = nullptr;
  zarn_ssl_call_count_function call_count_ = nullptr;
  zarn_ssl_call_function call_ = nullptr;
  zarn_ssl_call_field_function call_field_ = nullptr;
};

}  // namespace testing_support
