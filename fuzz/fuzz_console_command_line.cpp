// The console tool's command line, with the settings it reads it against
// (the slot texts and the paths whose folders it derives): the input is
// zero-separated pieces, the first eight settings, the rest arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/console/command_line.h"
#include "tools/console/settings.h"

// Cuts the input at its zero bytes, fills the settings from the first eight pieces and parses the
// rest as arguments. derive_settings runs before the parse, which reads the settings it completes.
// A slot or queue length out of bounds aborts; the plan and help texts are built only to exercise
// their code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back().push_back(static_cast<char>(data[i]));
  }
  while (pieces.size() < 8) pieces.emplace_back();
  console::ToolSettings settings;
  settings.sertif_def = pieces[0];
  settings.stop_list = pieces[1];
  settings.sertif_crl = pieces[2];
  settings.dll_path = pieces[3];
  settings.dev_sys = pieces[4];
  const std::string& flags = pieces[5];
  // The flags piece "55" (0x35, 53) sets bits 0 and 2, so use_sertif and use_stop_list, not
  // tm_gkuz, and tm_use 53 % 3 = 2.
  settings.use_sertif = flags.size() > 0 && (flags[0] & 1);
  settings.tm_gkuz = flags.size() > 0 && (flags[0] & 2);
  settings.use_stop_list = flags.size() > 0 && (flags[0] & 4);
  settings.tm_use = flags.size() > 1 ? flags[1] % 3 : 0;
  settings.cry_dir_ext = pieces[6];
  settings.decry_dir_ext = pieces[7];
  for (int i = 0; i < console::base_slot_count; ++i) settings.sys_key[i] = "base" + std::to_string(i);
  console::derive_settings(settings);
  if (settings.signer_base_slot < 0 || settings.signer_base_slot >= console::base_slot_count) std::abort();

  // The padding to eight pieces keeps this range valid; exactly eight give no arguments.
  const std::vector<std::string> arguments(pieces.begin() + 8, pieces.end());
  console::CommandLine line;
  const console::ParseOutcome outcome = console::parse_command_line(arguments, settings, line);
  if (line.queue.size() > console::max_queued_modes) std::abort();
  // Refused lines must still keep the queue limit above, but not the slot range.
  if (outcome.code == 0) {
    if (line.base_slot < 0 || line.base_slot >= console::base_slot_count) std::abort();
    (void)console::plan_text(line);
  }
  (void)console::help_text(settings);
  return 0;
}
