/*
 * Takes a page's values into a request and runs one generation from it. The steps are strictly
 * ordered: identifier, context, random generator, key, and only then the finishing outputs, with
 * the first failure ending the run. Reading the request is separate from the page's OK, so another
 * page can use it with its own token radio.
 */
#include "apps/keygen/one_component_keys.h"

#include "apps/keygen/carrier_dialogs.h"
#include "apps/keygen/key_generation.h"
#include "apps/keygen/key_location.h"
#include "apps/keygen/key_pages.h"
#include "common/resources/shared_dialogs.rh"
#include "platform/codepage.h"

namespace keygen {

bool wait_for_carrier(FerrowState& state, const std::wstring& prompt, unsigned char* number, int& length) {
  const int room = length;
  if (state.core.cr_get_tm_number(state.context, number, &length) == 0) return true;
  auto wait = CAttachTM2(state, prompt);
  if (!state.operations.run_dialog || state.operations.run_dialog(KEYGEN_ATTACH_TM, *wait) != common::id_ok)
    return false;
  // The failed first call may have changed the length, so the buffer's full size is restored
  // before the number is read again.
  length = room;
  state.core.cr_get_tm_number(state.context, number, &length);
  return true;
}

void GenerateOneComponentKeys(FerrowState& state, common::DialogView& view, const OneComponentRequest& request) {
  KeyGeneration generation(state, view, request, nullptr);
  state.carrier_mode = request.carrier_mode;
  if (!generation.take_identifier() || !generation.open_context(true)) return;
  const std::string prnd_key =
      request.carrier_mode == 0 ? platform::from_wide(request.key_path, platform::CodePage::utf8) : std::string();
  // A nonzero answer stops the run before make_key, so no key is made without a prepared
  // generator; an unbound operation skips the step.
  if (state.operations.init_prnd_key && state.operations.init_prnd_key(state, 0, request.carrier_mode, prnd_key) != 0)
    return;
  if (generation.make_key()) generation.finish();
}

bool ReadPageRequest(FerrowState& state, common::DialogView& page, int token_radio, OneComponentRequest& request) {
  request.identifier = page.text(PAGE_IDENTIFIER);
  request.carrier_mode = page.checked(PAGE_CARRIER_TABLET) ? 1 : page.checked(token_radio) ? 2 : 0;
  // The tick counts only for a tablet or token; one left on the disabled box in key file mode is
  // ignored.
  request.reserve_area = request.carrier_mode != 0 && page.checked(PAGE_RESERVE);
  request.public_key_folder = page.text(PAGE_FOLDER);
  // A place the wizard decided wins in each mode and the drive list is not read. Otherwise the
  // path stays as the request had it for a tablet or token.
  if (state.wizard.location_decided) {
    request.key_path = state.wizard.private_key_path;
  } else if (request.carrier_mode == 0) {
    const auto location = ReadKeyLocation(page, PAGE_DRIVES, request.identifier);
    // Leaves before the folder is remembered, so giving up the choice changes no setting.
    if (!location) return false;
    request.key_path = *location;
  }
  SaveLastDirectory(nullptr, state, request.public_key_folder);
  return true;
}

void RunOneComponentPage(FerrowState& state, common::DialogView& page) {
  OneComponentRequest request;
  if (!ReadPageRequest(state, page, PAGE_ONE_CARRIER_TOKEN, request)) return;
  GenerateOneComponentKeys(state, page, request);
  // The page closes whether or not a key was made, since the generation returns no result; a
  // failed request above leaves it open.
  if (state.settings.use_wizard != 0) page.end(common::id_cancel);
}

}  // namespace keygen
