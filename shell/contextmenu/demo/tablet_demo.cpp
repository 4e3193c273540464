// For the Windows demo: the extension's tablet dialog (resource 129) waiting
// for a tablet and loading the signature key from it. A simulated reader
// (ZARN_CARRIER_SIM names its folder) gets a tablet with a key made on it
// (the generator seeded from ZARN_RANDOM_SCRIPT), is emptied, and the
// tablet is put back a moment after the dialog shows; the dialog's picture
// is kept (build/test-artifacts/contextmenu_tablet_demo.png) and the loaded
// key's identifier printed.
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "base/checksums.h"
#include "base/hex.h"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"
#include "platform/file_system.h"
#include "platform/library.h"
#include "shell/contextmenu/resource_key_dialogs.h"
#include "shell/contextmenu/win/key_dialog_windows.h"
#include "winui/tests/dialog_driver.h"

namespace {

namespace sim = platform::sim;

// The reader "tm1" holding `carrier` ("" none).
bool put_in_reader(const std::wstring& folder, const std::string& carrier) {
  const std::wstring reader = sim::join(folder, "tm1");
  return sim::make_folder(reader) && sim::write_file(sim::join(reader, "carrier"), carrier + "\n");
}

bool make_tablet(const std::wstring& folder) {
  unsigned char rom[8] = {0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0};
  rom[7] = crc8_onewire(rom, 7);
  const std::wstring tablet = sim::join(folder, "t");
  return sim::make_folder(folder) && sim::make_folder(tablet) &&
         sim::write_file(sim::join(tablet, "rom"), hex_encode(rom, 8, HexCase::upper) + "\n") &&
         put_in_reader(folder, "t");
}

int fail(const char* step, int code) {
  std::printf("%s: %d\n", step, code);
  return 1;
}

}  // namespace

int wmain() {
  const std::wstring folder = platform::environment("ZARN_CARRIER_SIM");
  if (folder.empty() || !make_tablet(folder)) return fail("no simulated reader (ZARN_CARRIER_SIM)", 1);
  cr_load_zarn_dll(platform::wide_to_ansi(platform::program_directory()).c_str());
  int result = cr_init_random(nullptr);
  if (result != 0) return fail("cr_init_random", result);
  {
    int flags = 0;
    cr_handle context = 0, pubkey = 0;
    if ((result = cr_init(1, "", "", "", nullptr, nullptr, &flags, &context)) != 0) return fail("cr_init", result);
    unsigned char rom[8];
    int rom_length = 8;
    result = cr_gen_elgkey(context, nullptr, nullptr, nullptr, 0, &pubkey, "DEMOTM01", rom, &rom_length);
    cr_pkey_close(pubkey);
    cr_uninit(context);
    if (result != 0) return fail("cr_gen_elgkey on the tablet", result);
  }
  put_in_reader(folder, "");
  std::printf("the tablet is taken out; the dialog waits for it\n");

  std::thread attach([folder] {
    HWND dialog = winui_test::wait_for_dialog(L"Quillmark 5.7.5");
    if (dialog == nullptr) return;
    Sleep(1500);
    winui_test::screenshot(dialog, "contextmenu_tablet_demo");
    std::printf("the tablet is put in the reader\n");
    std::fflush(stdout);
    put_in_reader(folder, "t");
  });
  contextmenu::CommandState state;
  state.core = binding::linked_core();
  state.keys.carrier_mode = 1;
  int flags = 0;
  state.core.init(1, "", "", "", nullptr, nullptr, &flags, &state.context);
  contextmenu::ResourceKeyDialogs dialogs(contextmenu::DialogHost{
      contextmenu::run_key_dialog, [] { return platform::WindowHandle(); }, [] { return std::time(nullptr); }});
  const bool loaded = dialogs.load_key_from_carrier(state, "Приложите таблетку с ключом ЭП");
  attach.join();
  char id[40] = {};
  int id_size = 33;
  if (loaded && state.private_key != 0 && state.core.cr_elgkey_getid(state.context, state.private_key, id, &id_size) == 0)
    std::printf("the key is loaded from the tablet: %s\n", id);
  else
    std::printf("no key loaded\n");
  state.release_handles();
  return loaded && id[0] != '\0' ? 0 : 1;
}
