// The central subscriber's key of the shared operations over the core the
// console links.
#pragma once

#include "core/binding/core_linked.h"
#include "operations/keys/composite_key.h"

namespace console {

using operations::composite_key_size;
using operations::net_entry_size;

inline int load_composite_key(cr_handle context, const std::string& key_file, const std::string& encrypted, int flag,
                              cr_handle* net_key) {
  return operations::load_composite_key(binding::linked_core(), context, key_file, encrypted, flag, net_key);
}

}  // namespace console
