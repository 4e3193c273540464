/*
 * Builds the ordered list of the main dialog's pages and records whether encryption is supported.
 */
#include "apps/settings/tollend_tabs.h"

#include "apps/settings/resources/tollend.rh"
#include "apps/settings/tollend_core.h"

namespace settings {

std::vector<int> tollend_tabs(TollendState& state) {
  std::vector<int> tabs = {TOLLEND_GENERAL, TOLLEND_SIGNING, TOLLEND_CHECKING, TOLLEND_KEY_INFO};
  state.encryption = IsEncryptionSupported();
  // An unknown answer still shows the page; only a definite absence hides it.
  if (state.encryption != encryption_absent) tabs.push_back(TOLLEND_ENCRYPTION);
  tabs.push_back(TOLLEND_KEYGEN);
  return tabs;
}

}  // namespace settings
