/*
 * Prepares what a two-component flow needs before it can make keys. The main key has to be loaded
 * first, because a raw master key is turned into its record by the core on that context; a file
 * already in record form is just copied in. Both steps report through their return value, and the
 * second also logs and shows its failure.
 */
#include "apps/keygen/master_key_steps.h"

#include <array>
#include <cstdio>

#include "apps/keygen/carrier_dialogs.h"
#include "apps/keygen/flow_boxes.h"
#include "common/operation_log.h"
#include "common/resources/shared_dialogs.rh"
#include "platform/file.h"

namespace keygen {
namespace {

// Up to `size` bytes of the file; 0 when it does not open.
int read_prefix(const std::wstring& path, unsigned char* bytes, int size) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return 0;
  const std::size_t got = std::fread(bytes, 1, static_cast<std::size_t>(size), file);
  std::fclose(file);
  return static_cast<int>(got);
}

}  // namespace

bool LoadMainKeyForFlow(FerrowState& state) {
  if (!state.operations.run_dialog) return false;
  if (state.main_key_on_carrier()) {
    CAttachKeyCarrier carrier(state);
    return state.operations.run_dialog(KEYGEN_ATTACH_TM, carrier) == common::id_ok;
  }
  CEnterPassw password(state, CEnterPassw::files_mode);
  return state.operations.run_dialog(FERROW_ENTER_PASSWORD, password) == common::id_ok;
}

bool ReadMasterKey(FerrowState& state, common::DialogView& view, const std::wstring& path, bool record_form,
                   MasterKeyRecord& record) {
  record.bytes.fill(0);
  if (record_form) {
    // The count is not examined: the array was zeroed above, so whatever the file does not supply
    // stays zero and the result is still true.
    read_prefix(path, record.bytes.data(), static_cast<int>(record.bytes.size()));
    return true;
  }
  MasterKeyRecord raw;  // only its first 64 bytes are used
  // The number of bytes really read is passed to the core, so a 40-byte file is offered as 40
  // bytes, while a longer one is cut at 64.
  const int got = read_prefix(path, raw.bytes.data(), raw_master_key_size);
  int length = static_cast<int>(record.bytes.size());
  int result = state.core.cr_install_masterkey(state.context, raw.bytes.data(), got, record.bytes.data(), &length);
  // A zero result with an unexpected length also counts as failure, so the message can show error
  // number 0.
  if (result == 0 && length == operations::mk_record_size) return true;
  const std::string text = formatted("Ошибка номер %d (%s) при чтении мастер-ключа", result);
  common::log_message("%s", text.c_str());
  error_box(view, text);
  return false;
}

}  // namespace keygen
