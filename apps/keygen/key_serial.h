// The key serial counters: one REG_SZ value per certification-centre code
// directly under the user's key (KeySerialValueName), advanced after each
// key made.
#pragma once

#include <optional>
#include <string>

namespace keygen {

// The counter of `code`; nothing when it is absent, not REG_SZ or longer
// than its 20-byte buffer takes.
std::optional<std::wstring> ReadKeySerial(const std::wstring& code);
// False when the user's key cannot be written.
bool WriteKeySerial(const std::wstring& serial, const std::wstring& code);

// After a key was made with `identifier` (as the new public key reports
// it): the counter of its code advanced (key_identifier.h). Nothing when
// the identifier is too short or the user's key cannot be written.
void IncrementKeySerial(const std::wstring& identifier, const std::wstring& page_code);

}  // namespace keygen
