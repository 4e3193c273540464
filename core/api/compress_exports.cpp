// Compression through the exports: the context's block streams and the
// compressed files, in the frame every context export runs.
#include <string>

#include "core/api/call_frame.h"
#include "core/api/context.h"
#include "core/api/wide_path.h"
#include "core/compress/lz_compress.h"
#include "core/compress/lz_file.h"
#include "core/compress/lz_format.h"
#include "core/compress/lz_uncompress.h"
#include "core/cr_api.h"
#include "core/progress.h"
#include "core/result_codes.h"

namespace {

// A length of 0 passes. For size only the pointer is tested; the room it states is not looked at
// here.
bool block_arguments_right(const void* input, int length, int length_max, const void* output, const int* size) {
  return input != nullptr && output != nullptr && size != nullptr && length >= 0 && length <= length_max;
}

using FileOperation = cr_result (*)(const std::wstring&, const std::wstring&, const core::Progress&);

// The frame lives until the operation returns, so the context stays busy for the whole file, and
// another call on it waits or gets CR_ERR_BUSY meanwhile.
cr_result file_worker(cr_handle context, const wchar_t* source, const wchar_t* destination,
                      FileOperation operation) {
  core::CallFrame frame;
  if (!frame.take_context(context).check(source != nullptr && destination != nullptr).ok()) return frame.result();
  const cr_context& owner = frame.context();
  return operation(source, destination, core::Progress{owner.progress, owner.progress_argument});
}

cr_result narrow_file_worker(cr_handle context, const char* source, const char* destination,
                             FileOperation operation) {
  std::wstring wide_source, wide_destination;
  // A null or unconvertible path turns both paths into null instead of returning at once, so
  // file_worker keeps its order of answers: an unknown handle with a null source gives
  // CR_ERR_HANDLE, and only with a good context does the path give CR_ERR_PARAM. The conversion's
  // own code is not passed on.
  const bool converted = source != nullptr && destination != nullptr &&
                         core::wide_path_from_ansi(source, wide_source) == CR_OK &&
                         core::wide_path_from_ansi(destination, wide_destination) == CR_OK;
  return file_worker(context, converted ? wide_source.c_str() : nullptr,
                     converted ? wide_destination.c_str() : nullptr, operation);
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_start_compress(cr_handle context) {
  // ok() has to be tested before context() is used, since context() dereferences a pointer that
  // stays null when the flag was not taken.
  core::CallFrame frame;
  // A stream not made yet is fresh already.
  if (frame.take_context(context).ok() && frame.context().compressor != nullptr) frame.context().compressor->reset();
  return frame.result();
}

// Resets only the decompressor; a compression under way on the same context keeps its state.
CR_EXPORT cr_result cr_start_uncompress(cr_handle context) {
  core::CallFrame frame;
  if (frame.take_context(context).ok() && frame.context().decompressor != nullptr)
    frame.context().decompressor->reset();
  return frame.result();
}

// The compressor belongs to the context and outlives the call, so successive blocks go through the
// same one until cr_start_compress resets it.
CR_EXPORT cr_result cr_compress_block(cr_handle context, const void* input, int length, void* output, int* size) {
  core::CallFrame frame;
  // The argument test is evaluated even when take_context has failed. That works because it
  // compares pointers without reading through them, and check() then keeps the earlier code.
  frame.take_context(context).check(block_arguments_right(input, length, core::lz::BLOCK_MAX, output, size));
  if (!frame.ok()) return frame.result();
  core::lz::LzCompressor* compressor = frame.context().compressor_area();
  if (compressor == nullptr) return CR_ERR_NO_MEMORY;
  return core::lz::lz_compress_block(*compressor, static_cast<const std::uint8_t*>(input), length,
                                     static_cast<std::uint8_t*>(output), size);
}

CR_EXPORT cr_result cr_uncompress_block(cr_handle context, const void* block, int length, void* output,
                                        int* size) {
  core::CallFrame frame;
  // The input here is a compressed block, so its length is held to BLOCK_INPUT_MAX, where
  // cr_compress_block uses BLOCK_MAX for plain data.
  frame.take_context(context).check(block_arguments_right(block, length, core::lz::BLOCK_INPUT_MAX, output, size));
  if (!frame.ok()) return frame.result();
  core::lz::LzDecompressor* decompressor = frame.context().decompressor_area();
  if (decompressor == nullptr) return CR_ERR_NO_MEMORY;
  return core::lz::lz_uncompress_block(*decompressor, static_cast<const std::uint8_t*>(block), length,
                                       static_cast<std::uint8_t*>(output), size);
}

CR_EXPORT cr_result cr_file_compress(cr_handle context, const char* source, const char* destination) {
  return narrow_file_worker(context, source, destination, core::lz::lz_file_compress);
}

CR_EXPORT cr_result cr_file_compressW(cr_handle context, const wchar_t* source, const wchar_t* destination) {
  return file_worker(context, source, destination, core::lz::lz_file_compress);
}

CR_EXPORT cr_result cr_file_uncompress(cr_handle context, const char* source, const char* destination) {
  return narrow_file_worker(context, source, destination, core::lz::lz_file_uncompress);
}

// Runs the same operation as cr_file_uncompress but hands the paths on unconverted, so a null path
// is the only path error found before the operation starts.
CR_EXPORT cr_result cr_file_uncompressW(cr_handle context, const wchar_t* source, const wchar_t* destination) {
  return file_worker(context, source, destination, core::lz::lz_file_uncompress);
}

}  // extern "C"
