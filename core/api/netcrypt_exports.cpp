// Messages to network subscribers through the exports: buffers and files
// enciphered with a network key object and deciphered with it, in the
// frame of the key's context.
#include <string>

#include "core/api/call_frame.h"
#include "core/api/context.h"
#include "core/api/netcrypt_key.h"
#include "core/api/wide_path.h"
#include "core/cr_api.h"
#include "core/netcrypt/message_buffers.h"
#include "core/netcrypt/message_files.h"
#include "core/netkey/netkey_object.h"
#include "core/progress.h"
#include "core/result_codes.h"

namespace {

// The encoding calls pass true because they draw on the generator; the decoding calls pass false.
// The main key is required both ways.
core::ContextNeeds needs(bool generator) {
  core::ContextNeeds out;
  out.generator = generator;
  out.main_key = true;
  return out;
}

// Pairs the context's progress callback with its argument for the file workers; the buffer exports
// report no progress.
core::Progress progress_of(const cr_context& context) { return core::Progress{context.progress, context.progress_argument}; }

// The shared body of the narrow and wide exports. A null path stands for both a path the caller
// left out and one that could not be converted.
cr_result encode_file_worker(cr_handle netkey, int recipient, const wchar_t* input, const wchar_t* output) {
  core::CallFrame frame;
  // The steps are chained without a return between them; their outcome is read once, after take,
  // through ok() and result().
  frame.find(netkey).check(input != nullptr && output != nullptr).expect(CR_HANDLE_NETKEY);
  if (!frame.take(needs(true)).ok()) return frame.result();
  // The wrapper keeps references to the key and the context, so it must not outlive the frame that
  // supplies them.
  core::NetKeyOfContext key(frame.object<cr_netkey>(), frame.context());
  return core::netcrypt::encode_file(key, recipient, input, output, progress_of(frame.context()));
}

cr_result decode_file_worker(cr_handle netkey, const wchar_t* input, const wchar_t* output) {
  core::CallFrame frame;
  // The same checks as for encoding, but no recipient is passed: the decoder works from the key
  // and the message file.
  frame.find(netkey).check(input != nullptr && output != nullptr).expect(CR_HANDLE_NETKEY);
  if (!frame.take(needs(false)).ok()) return frame.result();
  core::NetKeyOfContext key(frame.object<cr_netkey>(), frame.context());
  return core::netcrypt::decode_file(key, input, output, progress_of(frame.context()));
}

// ANSI paths as wide ones; null when a path is missing or does not convert.
bool widen(const char* path, std::wstring& wide) {
  // The null test comes first, so the converter is never handed a null path.
  return path != nullptr && core::wide_path_from_ansi(path, wide) == CR_OK;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_buf_encode(cr_handle netkey, int recipient, const void* input, int length, void* output,
                                  int* size) {
  core::CallFrame frame;
  // A length of 0 is accepted and a negative one refused. The output pointer is not tested here
  // but passed on as given, while size must be present.
  frame.find(netkey).check(input != nullptr && size != nullptr && length >= 0).expect(CR_HANDLE_NETKEY);
  if (!frame.take(needs(true)).ok()) return frame.result();
  core::NetKeyOfContext key(frame.object<cr_netkey>(), frame.context());
  // The encoder receives the size pointer itself, so it can both read the caller's capacity and
  // write a length back.
  return core::netcrypt::encode_buffer(key, recipient, static_cast<const std::uint8_t*>(input), length,
                                       static_cast<std::uint8_t*>(output), size);
}

CR_EXPORT cr_result cr_buf_decode(cr_handle netkey, const void* input, int length, void* output, int* size) {
  core::CallFrame frame;
  frame.find(netkey).check(input != nullptr && size != nullptr && length >= 0).expect(CR_HANDLE_NETKEY);
  // Deciphering asks for no generator, so it does not depend on the generator being ready.
  if (!frame.take(needs(false)).ok()) return frame.result();
  core::NetKeyOfContext key(frame.object<cr_netkey>(), frame.context());
  return core::netcrypt::decode_buffer(key, static_cast<const std::uint8_t*>(input), length,
                                       static_cast<std::uint8_t*>(output), size);
}

CR_EXPORT cr_result cr_file_encode(cr_handle netkey, int recipient, const char* input, const char* output) {
  std::wstring wide_input, wide_output;
  // Conversion stops at the first failure: if the input path fails, the output path is not tried.
  const bool converted = widen(input, wide_input) && widen(output, wide_output);
  // One failed conversion turns both paths into nulls, which the worker's check refuses. The error
  // is thus reported through the call frame, like the other argument errors. The wide strings are
  // locals that outlive the call, so their c_str() pointers stay valid.
  return encode_file_worker(netkey, recipient, converted ? wide_input.c_str() : nullptr,
                            converted ? wide_output.c_str() : nullptr);
}

CR_EXPORT cr_result cr_file_encodeW(cr_handle netkey, int recipient, const wchar_t* input, const wchar_t* output) {
  // Wide paths need no conversion; nulls are caught by the worker.
  return encode_file_worker(netkey, recipient, input, output);
}

CR_EXPORT cr_result cr_file_decode(cr_handle netkey, const char* input, const char* output) {
  std::wstring wide_input, wide_output;
  const bool converted = widen(input, wide_input) && widen(output, wide_output);
  // Follows the encoding export: both paths are passed, or neither.
  return decode_file_worker(netkey, converted ? wide_input.c_str() : nullptr,
                            converted ? wide_output.c_str() : nullptr);
}

CR_EXPORT cr_result cr_file_decodeW(cr_handle netkey, const wchar_t* input, const wchar_t* output) {
  return decode_file_worker(netkey, input, output);
}

}  // extern "C"
