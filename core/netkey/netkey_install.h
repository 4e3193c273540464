// A subscriber's package installed under its own main key, and an
// installed file moved from an earlier main key to the current one.
//
// Installed network key file: the package's header unchanged, then each
// entry's key enciphered under the main key with its check value under the
// main key.
#pragma once

#include <string>

#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/mainkey/main_key.h"

namespace core::netkey {

// Installs the package under the engine's main key. 12 when a file does
// not open; 46 for a key file shorter than 38 bytes; 42 for a key file not
// starting with 0x0E, a check value that is not R's, a pair-key header cut
// short or with a count of 0, an entry whose check value under R is wrong,
// or an installed file that cannot be created; 47 when the pair-key file
// ends before its last entry or the installed file is not written; 5 when a
// key does not come out steady. No installed file is left on a failure.
cr_result package_install(gost_cipher_ctx* engine, const std::wstring& key_path, const std::wstring& pair_path,
                          const std::wstring& installed_path);

// Writes the short-form installed file at `input` again at `output`, its
// entries unwrapped with the earlier main key and its S-box (loaded from
// `earlier`: its load's code) and wrapped with the engine's own; the
// engine is left as it was. 32 when the earlier source loads no key; 12
// when the input does not open or the output cannot be created; 46 for an
// input shorter than its header or ending inside an entry; 42 for an entry
// whose check value under the earlier key is wrong; 5 when a key does not
// come out steady; 47 when the output is not written. No output is left on
// a failure.
cr_result installed_rewrap(gost_cipher_ctx* engine, const MainKeySource& earlier, const std::wstring& input,
                           const std::wstring& output);

}  // namespace core::netkey
