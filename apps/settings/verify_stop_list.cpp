/*
 * Fills the stop list dialog from a report prepared beforehand and opens the certificate chain on
 * request. The check itself is not run here: the constructor takes its results, on_init shows
 * them, and on_command passes the borrowed chain and libraries to a second dialog.
 */
#include "apps/settings/verify_stop_list.h"

#include <utility>

#include "apps/settings/chain_access.h"
#include "common/chain_certif.h"
#include "common/shared_dialog_forms.h"

namespace settings {

CVerifyStopList::CVerifyStopList(TollendState& state, StopListReport report, const PkcsLibraries* libraries,
                                 CrlChainNode* chain)
    : state_(state), report_(std::move(report)), libraries_(libraries), chain_(chain) {}

void CVerifyStopList::on_init(common::DialogView& view) {
  view.set_text(VERIFY_STOP_FILE, report_.stop_list);
  view.set_text(VERIFY_STOP_CERTS, report_.certificates);
  view.set_text(VERIFY_STOP_RESULT, report_.result);
}

void CVerifyStopList::on_command(common::DialogView& view, int control, common::Notice notice) {
  // Anything but a click on the chain button goes to the base class, which keeps its default
  // handling.
  if (control != VERIFY_STOP_CHAIN || notice != common::Notice::clicked) {
    DialogBehaviour::on_command(view, control, notice);
    return;
  }
  // Both pointers may be null, and the libraries are dereferenced below.
  if (chain_ == nullptr || libraries_ == nullptr) {
    view.message_box(L"Нет цепочки сертификатов при проверке Стоп-Листа", L"Ошибка", platform::MessageIcon::error);
    return;
  }
  // A local is enough, because run_dialog is modal and returns after the dialog has closed.
  common::CChainCertif dialog(common::settings_chain_certif,
                              SettingsChainAccess(libraries_->cms, libraries_->asn1, chain_));
  state_.run_dialog(common::settings_chain_certif.dialog, dialog);
}

}  // namespace settings
