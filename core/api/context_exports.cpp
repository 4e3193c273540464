// Library contexts: cr_init, cr_uninit, their parameters, the progress
// callback and the version text.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "core/api/call_frame.h"
#include "core/api/carrier_arguments.h"
#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/api/object_params.h"
#include "core/api/wide_path.h"
#include "core/carrier/context_carrier.h"
#include "core/carrier/token.h"
#include "core/carrier/touch_memory.h"
#include "core/cr_api.h"
#include "core/generator/generator_status.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/hash/gost_hash.h"
#include "core/mainkey/main_key.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "platform/lock.h"

namespace {

// The library banner: exactly 49 characters.
constexpr char banner[] = "zarn crypto core 1.0.0, (c) zarn developers 2026.";
// sizeof counts the terminating zero, so 50 bytes of array give a length of 49.
constexpr int banner_length = sizeof banner - 1;
static_assert(banner_length == 49, "the banner is 49 characters long");

// The parameter-set names cr_init accepts, each with its length (the
// terminating zero counted).
struct ParamSetName {
  const char* name;
  int length;
  int set;
};
// Lengths include the terminating zero: the A, B and C names have 38 characters, giving 39, and
// the two Xch names have 41, giving 42.
constexpr ParamSetName param_set_names[] = {
    {"id-GostR3410-2001-CryptoPro-A-ParamSet", 39, 1},
    {"id-GostR3410-2001-CryptoPro-B-ParamSet", 39, 2},
    {"id-GostR3410-2001-CryptoPro-C-ParamSet", 39, 3},
    {"id-GostR3410-2001-CryptoPro-XchA-ParamSet", 42, 4},
    {"id-GostR3410-2001-CryptoPro-XchB-ParamSet", 42, 5},
};

// The set a name selects, or 0 when the text and length are not one of them.
int recognise_param_set(const char* text, int length) {
  if (text == nullptr) return 0;
  for (const ParamSetName& entry : param_set_names) {
    // The length is compared first, so memcmp runs only for a matching size and its last byte is
    // the terminating zero. A caller that passes 38 for the A name, leaving out the zero, gets 0.
    if (length == entry.length && std::memcmp(text, entry.name, static_cast<std::size_t>(length)) == 0)
      return entry.set;
  }
  return 0;
}

// Returns null both for null text and for a failed allocation; create_context tells them apart by
// looking at the original pointer again. The copy is made with new[], which release relies on when
// it frees the strings.
char* copy_string(const char* text) {
  if (text == nullptr) return nullptr;
  std::size_t size = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[size];
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

// Builds the flag word cr_init hands back. The generator bit comes from the process-wide seeded
// state, the other three from the context itself.
int flags_of(const cr_context& context) {
  int flags = 0;
  if (context.main_key_loaded) flags |= CR_INIT_FLAG_MAIN_KEY;
  if (core::generator_seeded().load()) flags |= CR_INIT_FLAG_GENERATOR;
  if (context.touch_memory) flags |= CR_INIT_FLAG_TOUCH_MEMORY;
  if (context.token) flags |= CR_INIT_FLAG_TOKEN;
  return flags;
}

// Keys the context with the main key and S-box from its copied paths and
// password, or from its carrier when it has one and no paths are given.
cr_result load_main_key(cr_context* context) {
  // Both strings are declared ahead of source because it keeps only their c_str pointers; they
  // have to stay alive and unchanged until main_key_load returns.
  std::wstring gk;
  std::wstring uz;
  core::MainKeySource source;
  if (context->gk_path != nullptr) {
    if (core::wide_path_from_ansi(context->gk_path, gk) != CR_OK) return CR_ERR_PARAM;
    source.gk_path = gk.c_str();
  }
  if (context->uz_path != nullptr) {
    if (core::wide_path_from_ansi(context->uz_path, uz) != CR_OK) return CR_ERR_PARAM;
    source.uz_path = uz.c_str();
  }
  source.password = context->password;
  core::ContextCarrier carrier(core::carrier_settings_of(*context));
  if (context->touch_memory || context->token) source.carrier = &carrier;
  // Success and a loaded key are separate answers: main_key_load may return CR_OK with loaded
  // still false, and the context then stays usable without a main key. cr_set_gkuz turns that case
  // into CR_ERR_READ_GK.
  bool loaded = false;
  cr_result result = core::main_key_load(&context->cipher, source, &context->sbox_copy, &loaded);
  if (result == CR_OK && loaded) context->main_key_loaded = 1;
  return result;
}

// Creation steps 1 to 9. *made is the new context (registered by the
// caller) or null.
cr_result create_context(int mode, const char* gk_path, const char* uz_path, const char* password,
                         int param_set, cr_context** made) {
  *made = nullptr;
  // The two paths come as a pair: both given or both null. One without the other is refused before
  // any device is probed.
  bool files = gk_path != nullptr;
  if (files != (uz_path != nullptr)) return CR_ERR_PARAM;

  int reader_kind = 0;
  int touch_memory = 0;
  int token = 0;
  switch (mode) {
    case CR_MODE_FILES:
      // With paths the password must be non-null, though it may be empty. Without paths only a
      // null or empty one passes here, so "abc" gives CR_ERR_PARAM; a null one is answered further
      // down with CR_ERR_PASSWORD.
      if (files ? password == nullptr : (password != nullptr && password[0] != '\0')) return CR_ERR_PARAM;
      break;
    case CR_MODE_TOUCH_MEMORY:
      if (files && password == nullptr) return CR_ERR_PARAM;
      touch_memory = 1;
      reader_kind = core::tm_probe();
      // When the probe finds no reader the token is tried instead. Both touch_memory and token are
      // then 1 while mode stays CR_MODE_TOUCH_MEMORY, so code that needs to know the carrier has
      // to look at the flags, not at mode alone.
      if (reader_kind == 0) {
        if (core::token_open() != CR_OK) return CR_ERR_NO_TM_DRIVER;
        token = 1;
      }
      break;
    case CR_MODE_TOKEN:
      if (files && password == nullptr) return CR_ERR_PARAM;
      if (core::token_open() != CR_OK) return CR_ERR_NO_TM_DRIVER;
      token = 1;
      break;
    case 4:
      return CR_ERR_NO_TM_DRIVER;
    default:
      return CR_ERR_PARAM;
  }

  auto* context = new (std::nothrow) cr_context;
  if (context == nullptr) return CR_ERR_NO_MEMORY;
  context->param_set = param_set;
  context->mode = mode;
  context->reader_kind = reader_kind;
  context->touch_memory = touch_memory;
  // Goes through use_token instead of setting the field, so that token_contexts counts this
  // context and release takes it off again.
  if (token) context->use_token();
  context->generator_seeded.store(core::generator_seeded().load() ? 1 : 0);

  *made = context;
  // *made is already set, so a failed self-test returns an error together with a live context. The
  // caller has to register or release it.
  if (!core::start_up_self_tests_pass()) return CR_ERR_SELF_TEST;

  // Only a call without paths can get here with a null password, since each mode above refuses
  // paths without one. The context is given up, so cr_init returns no handle.
  if (password == nullptr) {
    context->release();
    *made = nullptr;
    return CR_ERR_PASSWORD;
  }
  context->gk_path = copy_string(gk_path);
  context->uz_path = copy_string(uz_path);
  context->password = copy_string(password);
  // A null copy is a failure only where the source was not null; the password is known to be
  // non-null by now. release copes with whichever copies were made.
  if ((gk_path != nullptr && context->gk_path == nullptr) || (uz_path != nullptr && context->uz_path == nullptr) ||
      context->password == nullptr) {
    context->release();
    *made = nullptr;
    return CR_ERR_NO_MEMORY;
  }
  // An error from here also leaves *made set: the context exists without its main key, and cr_init
  // still registers it and returns the error code.
  return load_main_key(context);
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_init(int mode, const char* gk_path, const char* uz_path, const char* password,
                            char* name_or_rom_id, int* length, int* flags, cr_handle* context) {
  if (flags == nullptr || context == nullptr) return CR_ERR_PARAM;
  *flags = 0;
  // Clears bit 7, so 0x82 is handled as mode 2.
  mode &= ~0x80;
  if (mode >= 5) return CR_ERR_PARAM;  // nothing else written
  *context = 0;

  // name_or_rom_id and length serve two purposes. A known name with its exact length, such as the
  // A name with 39, selects a set and *length becomes 0. Any other non-zero *length asks for the
  // ROM id to be written to the same buffer. A null length or a zero *length asks for neither and
  // takes the default set.
  int param_set = length != nullptr ? recognise_param_set(name_or_rom_id, *length) : 0;
  bool want_rom_id = param_set == 0 && length != nullptr && *length != 0;
  if (param_set != 0) {
    *length = 0;
  } else {
    param_set = CR_PARAMSET_DEFAULT;
  }

  cr_context* made = nullptr;
  cr_result result = create_context(mode, gk_path, uz_path, password, param_set, &made);
  // made, not result, decides whether there is a handle: a context that came with an error code is
  // still registered below.
  if (made == nullptr) {
    core::last_context().store(0);
    return result;
  }

  if (core::register_object(made, CR_HANDLE_CONTEXT, context) != CR_OK) {
    core::last_context().store(0);
    return CR_ERR_NO_MEMORY;
  }
  *flags = flags_of(*made);
  core::last_context().store(*context);

  // A failed read changes the returned code only; the context stays registered and its handle has
  // already been stored for the caller.
  if (result == CR_OK && want_rom_id && (made->touch_memory || made->token)) {
    result = core::tm_read_rom_id(core::carrier_settings_of(*made), reinterpret_cast<std::uint8_t*>(name_or_rom_id), length);
  }
  return result;
}

CR_EXPORT cr_result cr_set_gkuz(cr_handle context, int mode, const char* gk_path, const char* uz_path,
                                const char* password) {
  // The context is held busy while its main key changes, and the temporary
  // context that loads the key is never registered: the caller's last
  // context stays as it was, and the token stays open while any context
  // still uses it.
  core::CallFrame frame;
  if (!frame.take_context(context).ok()) return frame.result();
  mode &= ~0x80;
  if (mode >= 5) return CR_ERR_PARAM;

  cr_context* temporary = nullptr;
  cr_result result = create_context(mode, gk_path, uz_path, password, CR_PARAMSET_DEFAULT, &temporary);
  if (temporary == nullptr) return result;
  // Only the cipher, the S-box copy and the loaded flag move to the caller's context. Its mode,
  // paths, password and parameter set stay as they were, and after a failed load its previous key
  // is untouched.
  if (temporary->main_key_loaded) {
    cr_context* target = &frame.context();
    target->cipher = temporary->cipher;
    target->sbox_copy = temporary->sbox_copy;
    target->main_key_loaded = 1;
    result = CR_OK;
  } else if (result == CR_OK) {
    result = CR_ERR_READ_GK;
  }
  // The flag has to be read before release, which deletes the temporary context. release also
  // takes it off the token count, so a count of 0 afterwards means no other context uses the token
  // and it can be closed.
  bool opened_token = temporary->token != 0;
  temporary->release();
  if (opened_token && core::token_contexts().load() == 0) core::token_close();
  return result;
}

CR_EXPORT cr_result cr_uninit(cr_handle context) {
  core::CallFrame frame;
  if (!frame.take_context(context).ok()) return frame.result();
  cr_result result;
  {
    // The lock covers just the table call, as HandleTable requires of its callers.
    platform::LockGuard guard(core::table_lock());
    result = core::handle_table().release_context(&frame.context());
  }
  cr_handle expected = context;
  // Clears the last context only if it is still this one; when another context was opened later,
  // its handle stays.
  core::last_context().compare_exchange_strong(expected, 0);
  core::token_close();
  return result;
}

CR_EXPORT cr_result cr_set_param(cr_handle handle, int parameter, int value) {
  core::CallFrame frame;
  // Takes no busy flag, so a parameter can change while another export works on the same context;
  // the context's param_set is atomic for that reason.
  if (!frame.find(handle).alive(CR_ERR_PARAM).ok()) return frame.result();
  return core::set_object_param(frame.object<CoreObject>(), frame.tag(), parameter, value);
}

CR_EXPORT cr_result cr_get_param(cr_handle handle, int parameter, int* value) {
  core::CallFrame frame;
  if (!frame.find(handle).alive(CR_ERR_HANDLE).ok()) return frame.result();
  return core::get_object_param(frame.object<CoreObject>(), frame.tag(), parameter, value);
}

CR_EXPORT cr_result cr_set_procent_callback(cr_handle context, cr_progress_callback callback, void* user) {
  core::CallFrame frame;
  // Held busy so that the callback and its argument change together, never between two steps of an
  // export working on the context.
  if (!frame.take_context(context).ok()) return frame.result();
  frame.context().progress = callback;
  frame.context().progress_argument = user;
  return CR_OK;
}

CR_EXPORT cr_result cr_get_version_info(char* text, int* size) {
  if (text == nullptr || size == nullptr) return CR_ERR_PARAM;
  // The size is checked in two stages, each reporting what it wants: a size of 40 is answered with
  // 50, and one of 55 with 60. From 60 on the call succeeds.
  if (*size < banner_length + 1) {
    *size = banner_length + 1;
    return CR_ERR_BUFFER;
  }
  if (*size - (banner_length + 1) < 10) {
    *size = banner_length + 11;
    return CR_ERR_BUFFER;
  }
  std::string version = "ADM ";
  version.append(banner, banner_length < 90 ? banner_length : 90);
  // "ADM " and the banner make 53 characters, so 54 bytes are written with the zero, within the 60
  // required above. *size then returns 53, without the zero.
  std::memcpy(text, version.c_str(), version.size() + 1);
  *size = static_cast<int>(version.size());
  return CR_OK;
}

CR_EXPORT cr_result cr_init_buf(cr_handle, int) { return CR_ERR_NOT_AVAILABLE; }

}  // extern "C"
