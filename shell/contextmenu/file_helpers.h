// The file steps the extension's operations share: the sign output's name,
// whether a file opens, the read-only flag, the file's digest with this
// program's box for a file that shrank while it was read.
#pragma once

#include <cstdint>
#include <string>

#include "operations/files/file_checks.h"
#include "operations/files/file_hash.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

// The path of a signature of `path` (the file itself, or its ".sgn" or
// ".p7s" as extsgn and use_sertif ask); with `create` a missing detached
// file is made empty and state.created_output set. 0 or 12.
int MakeSignOutputName(CommandState& state, std::string& out, const std::string& path, bool create);

// 0 when the file opens for reading, else 46.
inline int FileReadable(const std::string& path) { return operations::file_openable(path); }

inline void ClearReadOnly(const std::string& path) { operations::clear_read_only(path); }

// The digest of the file without its last `cut` bytes: 0, 32, 1, 12, 46
// or the core's code. A file found shorter while it is read shows the
// "Err!!!!!!!!!!!!!" box (no owner) and gives 46.
int HashFilePrefix(const binding::CoreTable& core, cr_handle context, const std::string& path, std::int64_t cut,
                   unsigned char* digest);

// The box for a prefix that ended early.
void ShowShortfall(const operations::PrefixShortfall& shortfall);

// The signature key's identifier for the texts (code page 866 converted),
// empty when the core gives none; `size` the buffer the core fills.
std::string SignerIdentifier(const CommandState& state, int size);

}  // namespace contextmenu
