/*
 * Makes a signature key under a master-key record: the page's values go into a request, the main
 * key is loaded, the record is read, and the key is made and finished. Each step needs the one
 * before, so a failure ends the run there. The steps share the carrier mode in FerrowState.
 */
#include "apps/keygen/two_component_keys.h"

#include "apps/keygen/earlier_key.h"
#include "apps/keygen/key_generation.h"
#include "apps/keygen/key_pages.h"
#include "apps/keygen/master_key_steps.h"
#include "apps/keygen/carrier_dialogs.h"

namespace keygen {

void GenerateTwoComponentKeys(FerrowState& state, common::DialogView& view, const TwoComponentRequest& request) {
  MasterKeyRecord record;
  KeyGeneration generation(state, view, request, &record);
  // The wizard decided where the keys go: the main key is read from the
  // current carrier, the new key goes to the wizard's.
  if (state.wizard.location_decided) generation.set_mode(state.carrier_mode);
  else state.carrier_mode = request.carrier_mode;
  state.main_key_failures = 0;
  if (!generation.take_identifier() || !generation.open_context(false) || !LoadMainKeyForFlow(state)) return;
  // The path stays empty when the main key is on a carrier. The step itself is optional: an unset
  // operation is skipped, while a non-zero result ends the run.
  const std::string prnd_key = state.main_key_on_carrier() ? std::string() : state.settings.gk_db3;
  if (state.operations.init_prnd_key && state.operations.init_prnd_key(state, 1, state.carrier_mode, prnd_key) != 0)
    return;
  if (!ReadMasterKey(state, view, request.master_key_path, request.master_key_installed, record)) return;
  if (state.settings.tm_gkuz != 0 && state.carrier_mode == 1)
    view.message_box(L"Главный ключ прочитан успешно!\nТеперь уберите таблетку от съемника!", prompt_caption,
                     platform::MessageIcon::none);
  // The switch has to wait until the main key and the record are read; made earlier, it would
  // point those reads at the new key's carrier.
  if (state.wizard.location_decided) {
    state.carrier_mode = state.wizard.carrier_mode;
    generation.set_mode(state.carrier_mode);
  }
  if (generation.make_key()) generation.finish();
}

void RunTwoComponentPage(FerrowState& state, common::DialogView& page) {
  TwoComponentRequest request;
  if (!ReadPageRequest(state, page, PAGE_TWO_CARRIER_TOKEN, request)) return;
  request.master_key_path = page.text(PAGE_TWO_MASTER_FILE);
  request.master_key_installed = page.checked(PAGE_TWO_MASTER_INSTALLED);
  GenerateTwoComponentKeys(state, page, request);
  // In wizard use the page closes whether or not a key was made, as the generation returns no
  // result.
  if (state.settings.use_wizard != 0) page.end(common::id_cancel);
}

void RunTwoComponentActivation(FerrowState& state, common::DialogView& page) {
  MasterKeyFile master_key;
  master_key.path = page.text(PAGE_TWO_MASTER_FILE);
  master_key.installed = page.checked(PAGE_TWO_MASTER_INSTALLED);
  ActivateEarlierTwoComponentKey(state, page, master_key);
}

}  // namespace keygen
