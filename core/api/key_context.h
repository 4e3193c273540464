// What the key exports hand their workers of a library context.
#pragma once

#include "core/api/context.h"
#include "core/carrier/context_carrier.h"
#include "core/signkey/key_requests.h"

namespace core {

inline KeyContext key_context_of(cr_context& context, Carrier& carrier) {
  KeyContext made;
  made.cipher = &context.cipher;
  made.carrier = &carrier;
  made.param_set = context.param_set;
  return made;
}

}  // namespace core
