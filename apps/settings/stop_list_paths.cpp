/*
 * Reloads the key slots into the shared state, then looks up both slot texts there, so earlier
 * slot contents are replaced.
 */
#include "apps/settings/stop_list_paths.h"

#include "operations/settings/key_slots.h"
#include "operations/settings/settings_reader.h"

namespace settings {

StopListPaths ResolveStopListPaths(TollendState& state, const std::string& stop_list_text,
                                   const std::string& sertif_crl_text) {
  state.key_slots = operations::KeySlots{};
  // The empty callback keeps a failed read silent; the caller sees only empty paths.
  operations::SettingsReader reader([](const char*) {});
  if (!operations::read_key_slots(reader, state.key_slots)) return {};
  return {operations::slot_path(state.key_slots, stop_list_text), operations::slot_path(state.key_slots, sertif_crl_text)};
}

}  // namespace settings
