#include "core/api/context.h"

#include <cstring>

#include "platform/secure_wipe.h"

namespace {

void wipe_string(char*& text) {
  if (text == nullptr) return;
  platform::secure_wipe(text, std::strlen(text));
  delete[] text;
  text = nullptr;
}

}  // namespace

void cr_context::use_token() {
  if (token == 0) core::token_contexts().fetch_add(1);
  token = 1;
}

void cr_context::release() {
  if (token != 0) core::token_contexts().fetch_sub(1);
  wipe_string(password);
  wipe_string(gk_path);
  wipe_string(uz_path);
  gost_cipher_wipe(&cipher);
  platform::secure_wipe(work_in, sizeof work_in);
  platform::secure_wipe(work_out, sizeof work_out);
  platform::secure_wipe_object(sbox_copy);
  platform::secure_wipe_object(compressor);
  platform::secure_wipe_object(decompressor);
  marker = 0;
  delete this;
}

namespace core {

std::atomic<int>& token_contexts() {
  static std::atomic<int> count{0};
  return count;
}

}  // namespace core
