/*
 * Makes, counts and wipes the parts of a cr_context that need more than plain assignment. The two
 * streams are created on demand and kept until release, which undoes everything: it gives back the
 * token count, wipes and frees the copied strings, cipher state and streams, then deletes the
 * object itself.
 */
#include "core/api/context.h"

#include <cstring>
#include <new>

#include "platform/secure_wipe.h"

namespace {

void wipe_string(char*& text) {
  if (text == nullptr) return;
  platform::secure_wipe(text, std::strlen(text));
  delete[] text;
  text = nullptr;
}

template <typename Stream>
Stream* made_once(std::unique_ptr<Stream>& stream) {
  if (stream == nullptr) stream.reset(new (std::nothrow) Stream);
  return stream.get();
}

template <typename Stream>
void wipe_stream(std::unique_ptr<Stream>& stream) {
  if (stream != nullptr) platform::secure_wipe_object(*stream);
  stream.reset();
}

}  // namespace

core::lz::LzCompressor* cr_context::compressor_area() { return made_once(compressor); }

core::lz::LzDecompressor* cr_context::decompressor_area() { return made_once(decompressor); }

void cr_context::use_token() {
  // Testing the flag before setting it makes a repeated call harmless: the context is counted
  // once, matching the single decrement in release.
  if (token == 0) core::token_contexts().fetch_add(1);
  token = 1;
}

void cr_context::release() {
  if (token != 0) core::token_contexts().fetch_sub(1);
  wipe_string(password);
  wipe_string(gk_path);
  wipe_string(uz_path);
  gost_cipher_wipe(&cipher);
  platform::secure_wipe_object(sbox_copy);
  wipe_stream(compressor);
  wipe_stream(decompressor);
  marker = 0;
  delete this;
}

namespace core {

std::atomic<int>& token_contexts() {
  static std::atomic<int> count{0};
  return count;
}

}  // namespace core
