// The parameters of a handle's object that cr_set_param and cr_get_param
// reach: the no-wait flag of a context, and the parameter set of a
// context, a private key or a public key (whose record is stamped anew).
#pragma once

#include <cstdint>

#include "core/core_object.h"
#include "core/cr_api.h"

namespace core {

// CR_ERR_PARAM for an unknown letter or any other parameter and kind.
cr_result set_object_param(CoreObject& object, std::uint32_t tag, int parameter, int value);

// CR_ERR_HANDLE for any other parameter and kind, CR_ERR_PARAM without value.
cr_result get_object_param(const CoreObject& object, std::uint32_t tag, int parameter, int* value);

}  // namespace core
