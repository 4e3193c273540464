// The general page's stop-list check (button 1115): the configured stop
// list, one CRL file or a mask of them, checked by the CMS library against
// the configured certificates; the outcome in dialog 143, whose chain
// button shows the chain a single file's check found.
#pragma once

#include <string>

#include "apps/settings/pkcs_libraries.h"
#include "apps/settings/tollend_state.h"

namespace settings {

// A single CRL file (DER): its description from the ASN.1 library and
// what its check against `certificates` (a mask; empty: none configured)
// gave, named by the slot text. `chain` (freed first when it holds one)
// receives the chain of a check. Returns the libraries' code; `result` is
// left as it was when the description cannot be had.
int StopListResultText(const PkcsLibraries& libraries, const std::string& file, const std::string& certificates,
                       const std::string& sertif_crl, CrlChainNode** chain, std::wstring& result);

// A mask of CRLs, each checked up to `certificates`: the count, or why
// not. With no certificates to check by, the CRLs are reported unchecked.
std::wstring StopListFolderText(const PkcsLibraries& libraries, const std::string& mask,
                                const std::string& certificates, const std::string& sertif_crl);

// The whole action on the page's slot texts: the paths resolved, the
// libraries loaded, the check made, dialog 143 run, all freed after.
void CheckStopLists(TollendState& state, const std::string& stop_list_text, const std::string& sertif_crl_text);

}  // namespace settings
