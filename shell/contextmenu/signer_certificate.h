// The certificates of a CMS signing run: the stores loaded at its start,
// the signer's certificate found beside the key just loaded (its public key
// matched, its validity warned about, its revocation checked on the stop
// list).
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "platform/message_box.h"
#include "shell/contextmenu/command_state.h"
#include "shell/contextmenu/number_words.h"

namespace contextmenu {

// The current time; tests set their own.
using Clock = std::function<std::time_t()>;

// Whole days from `now` to local midnight at the start of the date,
// truncated toward zero; negative when it has passed.
int DaysUntil(int day, int month, int year, std::time_t now);

// The CA store of sertif_def's slot and the user's certificates into the
// state's chains: 0, or 1 after a message.
int LoadCertStores(platform::WindowHandle owner, CommandState& state);

// The core's 256-byte public-key record of `key` (and its 33-byte
// identifier): 0 or the first failing result.
int GetKeyPublicRecord(const binding::CoreTable& core, cr_handle context, cr_handle key, char* identifier,
                       unsigned char* record);

// The stop list's CRLs checked up to their issuers, then `certificate`
// against them: 0, or the result after a warning.
int CheckStopList(platform::WindowHandle owner, const operations::CmsTable& cms, const operations::Asn1Table& asn1,
                  Certificate* certificate, const std::string& stop_list, const std::string& crl_certificates,
                  const std::string& log_file);

// The signer's certificate of `*key` among the user's: 0 when the key may
// sign; else the result after a message, the key closed and `*key` cleared.
int CheckKeyCertificate(platform::WindowHandle owner, CommandState& state, cr_handle* key, const Clock& clock);

}  // namespace contextmenu
