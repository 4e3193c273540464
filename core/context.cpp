#include "core/context.h"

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
  marker = 0;
  delete this;
}

namespace core {

namespace {
constexpr char letters[] = {'A', 'B', 'C', 'X', 'Y'};
}

int param_set_from_letter(int letter) {
  for (int i = 0; i < 5; ++i)
    if (letters[i] == letter) return i + 1;
  return -1;
}

std::atomic<int>& token_contexts() {
  static std::atomic<int> count{0};
  return count;
}

int param_letter_from_set(int set) { return set >= 1 && set <= 5 ? letters[set - 1] : 0; }

}  // namespace core
