// The core's file calls in the wide form when the bound core has it, else
// in the ANSI form; a path the ANSI code page cannot hold is refused (32)
// rather than handed over with its letters replaced.
#pragma once

#include <string>

#include "core/binding/core_table.h"

namespace operations {

int core_sign_file(const binding::CoreTable& core, cr_handle context, cr_handle key, const std::string& path);
int core_put_sign_struct(const binding::CoreTable& core, cr_handle context, const std::string& path,
                         const void* signature, int signature_length, const char* id, int id_length);
int core_file_encode(const binding::CoreTable& core, cr_handle net_key, int recipient, const std::string& input,
                     const std::string& output);
int core_file_decode(const binding::CoreTable& core, cr_handle net_key, const std::string& input,
                     const std::string& output);

}  // namespace operations
