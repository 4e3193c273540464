#include "testing/library_variants/ssl_core.h"

#include <cstring>

#include "core/binding/core_binding.h"

namespace testing_support {

template <typename Function>
void SslCore::find(const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(platform::library_symbol(module_, name));
  if (slot == nullptr) ok_ = false;
}

SslCore::SslCore(const std::wstring& path) : module_(platform::load_library(path)) {
  if (module_ == nullptr) return;
  ok_ = true;
  // The core's functions through the one table of them.
  binding::BindOutcome bound = binding::bind_core(module_,
                                                  {{"cr_init", "", ""},
                                                   {"cr_uninit", "", ""},
                                                   {"cr_load_elgkey_ext", "", ""},
                                                   {"cr_elgkey_close", "", ""},
                                                   {"cr_gen_pubkey", "", ""},
                                                   {"cr_pkey_getinfo", "", ""},
                                                   {"cr_pkey_close", "", ""},
                                                   {"cr_init_prnd", "", ""}},
                                                  core_);
  if (!bound.ok()) ok_ = false;
  find("zarn_ssl_reset", reset_);
  find("zarn_ssl_set_answer", set_answer_);
  find("zarn_ssl_set_output", set_output_);
  find("zarn_ssl_call_count", call_count_);
  find("zarn_ssl_call", call_);
  find("zarn_ssl_call_field", call_field_);
  if (!ok_) return;
  // A files context without a main key: the core makes it and says that no
  // main key was loaded.
  int flags = 0;
  core_.init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context_);
  if (context_ == 0) ok_ = false;
  reset_();
}

SslCore::~SslCore() {
  if (!ok_) return;
  for (cr_handle key : keys_) core_.cr_elgkey_close(context_, key);
  core_.cr_uninit(context_);
  reset_();
}

bool SslCore::seed_generator() const { return ok_ && core_.cr_init_prnd(context_, "", 1) == 0; }

cr_handle SslCore::load_key(const std::uint8_t private_key[32]) {
  if (!ok_) return 0;
  // A 64-byte key image: the private key, then its identifier field.
  std::uint8_t image[64] = {};
  std::memcpy(image, private_key, 32);
  std::memcpy(image + 32, "SSL KEY", 7);
  char id[100] = {};
  int id_size = sizeof id;
  cr_handle key = 0;
  if (core_.cr_load_elgkey_ext(context_, nullptr, 0, reinterpret_cast<const char*>(image), -1, nullptr, nullptr, id,
                               &id_size, 0, &key) != 0)
    return 0;
  keys_.push_back(key);
  return key;
}

std::vector<std::uint8_t> SslCore::public_key(cr_handle key) const {
  std::vector<std::uint8_t> out;
  cr_handle public_key = 0;
  if (!ok_ || core_.cr_gen_pubkey(context_, key, &public_key) != 0) return out;
  std::uint8_t record[256] = {};
  int record_size = sizeof record;
  char id[33] = {};
  int id_size = sizeof id;
  if (core_.cr_pkey_getinfo(public_key, id, &id_size, record, &record_size) == 0) {
    out.assign(record, record + 32);
    out.insert(out.end(), record + 64, record + 96);
  }
  core_.cr_pkey_close(public_key);
  return out;
}

void SslCore::set_output(int function, int call, int field, const std::vector<std::uint8_t>& bytes) const {
  set_output_(function, call, field, bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<SslCall> SslCore::calls() const {
  std::vector<SslCall> out;
  if (!ok_) return out;
  const int count = call_count_();
  for (int i = 0; i < count; ++i) {
    SslCall call;
    call_(i, &call.function, &call.handle, &call.number);
    for (int field = 0; field < zarn_ssl_field_count; ++field) {
      int size = 0;
      if (call_field_(i, field, nullptr, &size) != 0) continue;
      call.given[field] = true;
      call.fields[field].resize(static_cast<std::size_t>(size));
      call_field_(i, field, call.fields[field].data(), &size);
    }
    out.push_back(std::move(call));
  }
  return out;
}

std::vector<SslCall> SslCore::calls_of(int function) const {
  std::vector<SslCall> out;
  for (SslCall& call : calls())
    if (call.function == function) out.push_back(std::move(call));
  return out;
}

}  // namespace testing_support
