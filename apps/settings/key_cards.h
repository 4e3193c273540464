// The cards the base viewer prints through Word: a public key's (the
// shared public-key form filled from its 288-byte record) and a
// certificate's (the same lines and the owner's data of an 864-byte
// record), each filled into its template, written into this user's private
// temporary folder and handed to Word.
#pragma once

#include <cstdint>
#include <string>

#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"

namespace settings {

// The first eight bytes of the 256-byte public-key record's digest.
using DigestHead = std::uint8_t[8];

// The template's text filled in place: 0, or the format error (a missing
// row 1-16, 20 the digest, 100-101 the key card's lines, 100-109 the
// certificate card's markers, the first missing one).
int FillKeyCard(std::string& text, const std::uint8_t* record, const DigestHead& digest,
                const std::string& identifier);
int FillCertificateCard(std::string& text, const std::uint8_t* record, const DigestHead& digest,
                        const std::string& signature_line);

// The card's file: the first eight characters of the identifier (code
// page 1251), those that could leave or name another place ('\\', '/',
// ':', blanks, controls, wildcards, quotes) as '_', and ".rtf", in this
// user's private temporary folder. False when it cannot be made.
bool CardPath(const std::string& identifier, std::wstring& path);

// 0 when Word was started with the card, 1 after an error box.
// `identifier` is in code page 1251, `signature_line` in UTF-8.
int PrintKeyCard(common::DialogView& view, const TollendState& state, const std::uint8_t* record,
                 const std::string& identifier);
int PrintCertificateCard(common::DialogView& view, const TollendState& state, const std::uint8_t* record,
                         const std::string& identifier, const std::string& signature_line);

// The base viewer's card hooks of the state set to print these cards.
void install_card_printing(TollendState& state);

}  // namespace settings
