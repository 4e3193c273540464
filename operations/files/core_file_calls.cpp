/*
 * Hands UTF-8 paths to the core's file functions, choosing the wide or ANSI form separately for
 * each call, since a core may have one wide function and lack another. The core's own code comes
 * back unchanged.
 */
#include "operations/files/core_file_calls.h"

#include "operations/files/core_text.h"

namespace operations {
namespace {

// Also the answer when the core has neither form of a call, so it does not always point to the
// path.
constexpr int result_bad_argument = 32;

}  // namespace

int core_sign_file(const binding::CoreTable& core, cr_handle context, cr_handle key, const std::string& path) {
  if (core.cr_sign_fileW != nullptr) return core.cr_sign_fileW(context, key, wide_path(path).c_str());
  std::string ansi;
  // For example, a Cyrillic name under code page 1252 fails the exact conversion, and the core is
  // never called.
  if (core.cr_sign_file == nullptr || !core_path_exact(path, ansi)) return result_bad_argument;
  return core.cr_sign_file(context, key, ansi.c_str());
}

int core_put_sign_struct(const binding::CoreTable& core, cr_handle context, const std::string& path,
                         const void* signature, int signature_length, const char* id, int id_length) {
  // Only the path is converted; the signature and id go through as the caller's bytes.
  if (core.cr_file_put_sign_structW != nullptr)
    return core.cr_file_put_sign_structW(context, wide_path(path).c_str(), signature, signature_length, id, id_length);
  std::string ansi;
  if (core.cr_file_put_sign_struct == nullptr || !core_path_exact(path, ansi)) return result_bad_argument;
  return core.cr_file_put_sign_struct(context, ansi.c_str(), signature, signature_length, id, id_length);
}

int core_file_encode(const binding::CoreTable& core, cr_handle net_key, int recipient, const std::string& input,
                     const std::string& output) {
  if (core.cr_file_encodeW != nullptr)
    return core.cr_file_encodeW(net_key, recipient, wide_path(input).c_str(), wide_path(output).c_str());
  std::string in, out;
  // Both paths must convert exactly; if either does not, the core is not called and no output is
  // begun.
  if (core.cr_file_encode == nullptr || !core_path_exact(input, in) || !core_path_exact(output, out))
    return result_bad_argument;
  return core.cr_file_encode(net_key, recipient, in.c_str(), out.c_str());
}

int core_file_decode(const binding::CoreTable& core, cr_handle net_key, const std::string& input,
                     const std::string& output) {
  if (core.cr_file_decodeW != nullptr)
    return core.cr_file_decodeW(net_key, wide_path(input).c_str(), wide_path(output).c_str());
  std::string in, out;
  if (core.cr_file_decode == nullptr || !core_path_exact(input, in) || !core_path_exact(output, out))
    return result_bad_argument;
  return core.cr_file_decode(net_key, in.c_str(), out.c_str());
}

}  // namespace operations
