// Loading and binding the libraries a command needs from the folder the
// settings name: the crypto core for signing or for encryption, and the
// ASN.1 and CMS libraries for CMS signatures. Each shows its own message
// (caption "Error") and gives 1 when a library or a required function is
// missing; the core's forms follow cr_load_elgkey_mk.
#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

inline constexpr const char binder_caption[] = "Error";

// The rows each binder requires, in order, with their messages (%s the
// library's path).
const std::vector<binding::RequiredRow>& signing_core_rows();
const std::vector<binding::RequiredRow>& encryption_core_rows();
const std::vector<binding::RequiredRow>& cms_rows();
const std::vector<binding::RequiredRow>& asn1_rows();

// The core of `state.sign.dll_path`'s folder, bound for signing.
int BindCoreForSigning(platform::WindowHandle owner, CommandState& state);
// The core at `state.crypt.dll_path` (unless one is loaded), bound for
// encryption; refused while the core was found unable to encrypt.
int BindCoreForEncryption(platform::WindowHandle owner, CommandState& state, int encryption_support);
// The ASN.1 library, then the CMS library, beside `state.sign.dll_path`.
int BindCmsLibraries(platform::WindowHandle owner, CommandState& state);

// Frees the core and forgets its table (after the handles are closed).
void FreeCore(CommandState& state);

}  // namespace contextmenu
