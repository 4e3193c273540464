// The random generator through the exports: seeding from stored state or
// the random-number library, writing the state, drawing 32 bytes, loading
// the random-number library from a folder, and cr_init_zarn4, which does
// all of a program's start in one call.
#include <cstdint>
#include <string>

#include "core/api/call_frame.h"
#include "core/api/carrier_arguments.h"
#include "core/api/context.h"
#include "core/api/wide_path.h"
#include "core/carrier/context_carrier.h"
#include "core/cr_api.h"
#include "core/generator/generator.h"
#include "core/result_codes.h"
#include "platform/codepage.h"
#include "platform/library.h"

namespace {

#if defined(_WIN64) || (!defined(_WIN32) && INTPTR_MAX > INT32_MAX)
constexpr wchar_t random_library_name[] = L"Zud64.dll";
#else
constexpr wchar_t random_library_name[] = L"Zez.dll";
#endif
constexpr std::size_t random_library_path_max = 1023;

using core::carrier_of;

core::ContextNeeds generator_needed() {
  core::ContextNeeds needs;
  needs.generator = true;
  return needs;
}

bool has_carrier(const cr_context& context) { return context.touch_memory || context.token; }

// A state path: null stays null (the carrier), else converted.
cr_result state_path(const char* path, std::wstring& wide, const wchar_t** out) {
  *out = nullptr;
  if (path == nullptr) return CR_OK;
  cr_result result = core::wide_path_from_ansi(path, wide);
  if (result == CR_OK) *out = wide.c_str();
  return result;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_init_prnd(cr_handle context, const char* path, int allow_external) {
  core::CallFrame frame;
  std::wstring wide;
  const wchar_t* state = nullptr;
  if (!frame.take_context(context).ok() || !frame.check_result(state_path(path, wide, &state)).ok())
    return frame.result();
  core::ContextCarrier carrier = carrier_of(frame.context());
  return generator_init_from_state(state, allow_external != 0, has_carrier(frame.context()) ? &carrier : nullptr);
}

CR_EXPORT cr_result cr_write_prnd(cr_handle context, const char* path) {
  core::CallFrame frame;
  std::wstring wide;
  const wchar_t* state = nullptr;
  if (!frame.take_context(context, generator_needed()).ok() || !frame.check_result(state_path(path, wide, &state)).ok())
    return frame.result();
  core::ContextCarrier carrier = carrier_of(frame.context());
  return generator_state_save(state, has_carrier(frame.context()) ? &carrier : nullptr);
}

CR_EXPORT cr_result cr_get32_random(cr_handle context, void* buffer) {
  // The caller's buffer is checked before the library's state.
  if (buffer == nullptr) return CR_ERR_PARAM;
  core::CallFrame frame;
  if (!frame.take_context(context, generator_needed()).ok()) return frame.result();
  return generator_get32(static_cast<std::uint8_t*>(buffer));
}

CR_EXPORT cr_result cr_init_random(void* owner_window) { return generator_seed_external(owner_window); }

CR_EXPORT cr_result cr_load_zarn_dll(const char* directory) {
  if (directory == nullptr) return CR_OK;
  std::wstring path;
  if (!platform::ansi_to_wide(directory, path, random_library_path_max)) return CR_ERR_PARAM;
  if (path.empty() || (path.back() != L'\\' && path.back() != L'/')) path += L'\\';
  path += random_library_name;
  if (path.size() > random_library_path_max) return CR_ERR_PARAM;
  // Kept loaded for the life of the process, so that the generator's later
  // load by the bare name finds this copy.
  return platform::load_library(path) != nullptr ? CR_OK : CR_ERR_RANDOM_LIB;
}

CR_EXPORT cr_result cr_init_zarn4(const char* directory, int mode, const char* gk_path, const char* uz_path,
                                  const char* password, char* name_or_rom_id, int* length, int* flags,
                                  cr_handle* context, const char* state_path, int allow_external,
                                  int* init_result) {
  if (init_result != nullptr) *init_result = 0;
  if (context == nullptr) return CR_ERR_PARAM;
  *context = 0;
  cr_result result = cr_load_zarn_dll(directory);
  if (result != CR_OK) return result;
  cr_handle made = 0;
  result = cr_init(mode, gk_path, uz_path, password, name_or_rom_id, length, flags, &made);
  if (made == 0) return result;
  if (init_result != nullptr) *init_result = result;
  result = cr_init_prnd(made, state_path, allow_external);
  if (result != CR_OK) {
    cr_uninit(made);
    return result;
  }
  *context = made;
  return CR_OK;
}

}  // extern "C"
