/*
 * Reads and writes the numeric parameters of an object whose handle is already resolved. The tag
 * decides which type the object is cast to, so it must be the one the object was registered with.
 * Callers deal in parameter-set letters while objects store set numbers, so values are converted
 * in both directions.
 */
#include "core/api/object_params.h"

#include "core/api/context.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/param_set_letter.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"

namespace core {

cr_result set_object_param(CoreObject& object, std::uint32_t tag, int parameter, int value) {
  // The no-wait setting exists only for contexts; for another kind it falls through and is refused
  // below.
  if (parameter == CR_PARAM_NOWAIT && tag == CR_HANDLE_CONTEXT) {
    static_cast<cr_context&>(object).no_wait.store(value);
    return CR_OK;
  }
  if (parameter != CR_PARAM_PARAMSET) return CR_ERR_PARAM;
  // A letter without a set gives a negative number and is refused before the object changes.
  int set = param_set_from_letter(value);
  if (set < 0) return CR_ERR_PARAM;
  switch (tag) {
    case CR_HANDLE_CONTEXT:
      static_cast<cr_context&>(object).param_set = set;
      return CR_OK;
    case CR_HANDLE_ELGKEY:
      static_cast<cr_elgkey&>(object).param_set = set;
      return CR_OK;
    case CR_HANDLE_PUBKEY: {
      auto& key = static_cast<cr_pubkey&>(object);
      key.param_set = set;
      // The record is stamped with the letter, not the set number, and with today's date, so it
      // keeps in step with param_set.
      pubkey_record_stamp(key.record, value, today());
      return CR_OK;
    }
    default:
      return CR_ERR_PARAM;
  }
}

cr_result get_object_param(const CoreObject& object, std::uint32_t tag, int parameter, int* value) {
  if (parameter == CR_PARAM_NOWAIT && tag == CR_HANDLE_CONTEXT) {
    if (value == nullptr) return CR_ERR_PARAM;
    *value = static_cast<const cr_context&>(object).no_wait.load();
    return CR_OK;
  }
  // Reading an unknown parameter gives CR_ERR_HANDLE, whereas setting one gives CR_ERR_PARAM.
  if (parameter != CR_PARAM_PARAMSET) return CR_ERR_HANDLE;
  int set = 0;
  switch (tag) {
    case CR_HANDLE_CONTEXT:
      set = static_cast<const cr_context&>(object).param_set;
      break;
    case CR_HANDLE_ELGKEY:
      set = static_cast<const cr_elgkey&>(object).param_set;
      break;
    case CR_HANDLE_PUBKEY:
      set = static_cast<const cr_pubkey&>(object).param_set;
      break;
    default:
      return CR_ERR_HANDLE;
  }
  // Tested after the tag, so an unsupported kind of object gives CR_ERR_HANDLE even when value is
  // null.
  if (value == nullptr) return CR_ERR_PARAM;
  *value = param_letter_from_set(set);
  return CR_OK;
}

}  // namespace core
