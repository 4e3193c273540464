// Signing a whole file and appending the signature block with the key's
// identifier.
#pragma once

#include <string>

#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"
#include "core/signature/file_digest.h"
#include "core/signature/signed_file.h"

namespace core {

// Opens the file for reading (12), finds its length (3), hashes it (46, 28),
// signs (1), then opens it for appending (12) and appends the block (47).
// A cancelled or failed run leaves the file as it was.
cr_result sign_file_at_path(const cr_elgkey& key, const std::wstring& path, const Progress& progress);

// The same through a file the caller opened: hashed from its start, the
// block written at its end.
cr_result sign_open_file(const cr_elgkey& key, SignedFile& file, const Progress& progress);

}  // namespace core
