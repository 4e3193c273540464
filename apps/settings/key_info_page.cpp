/*
 * Edits the fourteen paths of key information and opens the one the user asks to view. The page
 * keeps its own copy in slots_, which is loaded from and written to the registry in the order
 * SettingsPage sets. The viewer works from state.key_slots, which ViewKeyInfoFile refreshes from
 * the edits first, so unsaved text is viewed too. Slots are numbered from 1 for the viewer and
 * from 0 in the arrays.
 */
#include "apps/settings/key_info_page.h"

#include "apps/settings/tollend_core.h"
#include "common/certificate_open.h"
#include "platform/launcher.h"

namespace settings {
namespace {

// The place in this table ties a parameter to its slot and to the controls at the same place in
// key_slot_controls; a reordering would save paths under another slot's name.
const char* const slot_names[operations::key_slot_count] = {
    "sys_key",  "sys_key2",  "sys_key3",  "sys_key4",  "sys_key5",  "sys_key6",  "sys_key7",
    "sys_key8", "sys_key9", "sys_key10", "sys_key11", "sys_key12", "sys_key13", "sys_key14"};

bool contains(const std::wstring& path, const wchar_t* part) { return path.find(part) != std::wstring::npos; }

// A folder or a mask: Explorer on the folder before the last backslash.
bool names_folder(std::wstring& path) {
  // A mask is added to a bare folder because open_folder drops all after the last backslash:
  // "C:\keys\" becomes "C:\keys\*.*" and opens "C:\keys".
  if (!path.empty() && path.back() == L'\\') {
    path += L"*.*";
    return true;
  }
  if (contains(path, L"*")) return true;
  // Only the last part is searched for a dot, so "C:\v1.2\keys" is a folder and gets the mask,
  // while "C:\keys\sign.dat" is a file and stays unchanged.
  const std::size_t cut = path.find_last_of(L'\\');
  const std::wstring last = cut == std::wstring::npos ? path : path.substr(cut + 1);
  if (last.find(L'.') != std::wstring::npos) return false;
  path += L"\\*.*";
  return true;
}

void open_folder(common::DialogView& view, const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L'\\');
  // A mask without a backslash, such as "*.dat", opens the current folder.
  const std::wstring folder = cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut);
  view.start_program(platform::windows_program(L"explorer.exe"), {folder});
}

void take_slots(common::DialogView& view, operations::KeySlots& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = edit_text(view, key_slot_controls[i].edit);
}

}  // namespace

const std::array<SlotControls, operations::key_slot_count> key_slot_controls = {{
    {KEYINFO_EDIT_1, KEYINFO_CHOOSE_1, KEYINFO_VIEW_1},
    {KEYINFO_EDIT_2, KEYINFO_CHOOSE_2, KEYINFO_VIEW_2},
    {KEYINFO_EDIT_3, KEYINFO_CHOOSE_3, KEYINFO_VIEW_3},
    {KEYINFO_EDIT_4, KEYINFO_CHOOSE_4, KEYINFO_VIEW_4},
    {KEYINFO_EDIT_5, KEYINFO_CHOOSE_5, KEYINFO_VIEW_5},
    {KEYINFO_EDIT_6, KEYINFO_CHOOSE_6, KEYINFO_VIEW_6},
    {KEYINFO_EDIT_7, KEYINFO_CHOOSE_7, KEYINFO_VIEW_7},
    {KEYINFO_EDIT_8, KEYINFO_CHOOSE_8, KEYINFO_VIEW_8},
    {KEYINFO_EDIT_9, KEYINFO_CHOOSE_9, KEYINFO_VIEW_9},
    {KEYINFO_EDIT_10, KEYINFO_CHOOSE_10, KEYINFO_VIEW_10},
    {KEYINFO_EDIT_11, KEYINFO_CHOOSE_11, KEYINFO_VIEW_11},
    {KEYINFO_EDIT_12, KEYINFO_CHOOSE_12, KEYINFO_VIEW_12},
    {KEYINFO_EDIT_13, KEYINFO_CHOOSE_13, KEYINFO_VIEW_13},
    {KEYINFO_EDIT_14, KEYINFO_CHOOSE_14, KEYINFO_VIEW_14},
}};

CBaseOpenKeys::CBaseOpenKeys(TollendState& state)
    : SettingsPage(state, {L"Параметры базы ключей были сохранены в реестре", false, false}) {}

bool CBaseOpenKeys::read(operations::SettingsReader& reader, common::DialogView&) {
  std::string dll_path;
  if (!reader.text("dll_path", dll_path, true)) return false;
  // Done before the slots are read, since after_read binds the core from state_.dll_path.
  keep_library_paths(state_, dll_path);
  // Starts from empty slots so that nothing of an earlier read remains.
  slots_ = operations::KeySlots();
  const bool complete = operations::read_key_slots(reader, slots_);
  // The state gets the slots even when the read was incomplete; the false result then keeps
  // on_init from showing them.
  state_.key_slots = slots_;
  return complete;
}

// Zero from the binding means success. Otherwise the program is closed, and false stops on_init
// before it fills the edits.
bool CBaseOpenKeys::after_read(common::DialogView& view) {
  if (BindCoreForSettings(view.window(), state_.dll_path, state_) == 0) return true;
  state_.close_program();
  return false;
}

void CBaseOpenKeys::show_values(common::DialogView& view) {
  for (std::size_t i = 0; i < slots_.size(); ++i) set_edit(view, key_slot_controls[i].edit, slots_[i]);
}

void CBaseOpenKeys::take_values(common::DialogView& view) { take_slots(view, slots_); }

// One filled slot is enough. With none, save ends here, before the registry is opened.
bool CBaseOpenKeys::before_write(common::DialogView& view) {
  for (const std::string& slot : slots_)
    if (!slot.empty()) return true;
  show_error(view, message_no_slots);
  return false;
}

// Empty slots are written as well, so that clearing an edit replaces the old stored path. The
// first failure ends the loop, and slots written before it stay written.
bool CBaseOpenKeys::write(ParameterWrites& writes, common::DialogView&) {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!writes.text(slot_names[i], slots_[i])) return false;
  return true;
}

// Puts a path into slot 1 and empties the other thirteen, in the page and in the state. The
// registry keeps its values until the user saves.
void CBaseOpenKeys::set_defaults(common::DialogView&) {
  slots_ = operations::KeySlots();
  slots_[0] = std::string(default_folder) + "sign.dat";
  state_.key_slots = slots_;
}

void CBaseOpenKeys::on_control(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  for (std::size_t i = 0; i < key_slot_controls.size(); ++i) {
    if (control == key_slot_controls[i].choose) {
      choose_file(view, key_slot_controls[i].edit);
      // If the choice was cancelled the edit is unchanged, and this just takes its present text.
      state_.key_slots[i] = edit_text(view, key_slot_controls[i].edit);
      return;
    }
    if (control == key_slot_controls[i].view) {
      // Keeps typed text in slots_ too, since a later on_activate may fill the edits from there.
      take_slots(view, slots_);
      return ViewKeyInfoFile(view, state_, static_cast<int>(i) + 1);
    }
  }
}

// The tests run from the special cases to the general one, and the first that fits decides. k must
// be within 1 to 14, as it indexes the array without a check.
void ViewKeyInfoFile(common::DialogView& view, TollendState& state, int k) {
  take_slots(view, state.key_slots);
  state.viewed_slot = k;
  std::wstring path = wide(state.key_slots[static_cast<std::size_t>(k - 1)]);
  if (names_folder(path)) return open_folder(view, path);
  if (contains(path, L".cer") || contains(path, L".CER")) return common::open_certificate_file(view, path);
  if (contains(path, L".crl") || contains(path, L".CRL")) return common::open_crl_file(view, path);
  // A signature file that could not be opened goes on to the base viewer.
  if (common::is_signature_file(path) && common::open_signature_file(view, path)) return;
  // Only the base viewer needs the core; the kinds above open without it.
  if (state.core_module == nullptr) {
    show_error(view, message_core_not_loaded);
    return;
  }
  state.run_base_viewer();
}

}  // namespace settings
