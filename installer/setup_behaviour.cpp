#include "installer/setup_behaviour.h"

#include <vector>

#include "base/whole_file.h"
#include "installer/dde_commands.h"
#include "installer/setup_texts.h"
#include "installer/template_fill.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "common/oem_text.h"

namespace installer {
namespace {

using platform::MessageButtons;
using platform::MessageIcon;

// A template is read whole into a buffer of this size, its zero included.
constexpr std::size_t template_limit = 104095;

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

std::string with_argument(const char* text, const std::string& argument) {
  return fill_template(text, {argument}).value_or(text);
}

// The folder in the code page of the registry files and Program Manager;
// nothing when that code page cannot hold it.
std::optional<std::string> ansi_form(const std::wstring& folder) {
  std::string ansi = platform::wide_to_ansi(folder);
  std::wstring back;
  if (!platform::ansi_to_wide(ansi.c_str(), back, ansi.size()) || back != folder) return std::nullopt;
  return ansi;
}

std::optional<std::string> read_template(const std::wstring& path) {
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(path, bytes) != WHOLE_FILE_OK || bytes.size() > template_limit) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::wstring SetupBehaviour::caption() const {
  return platform::to_wide(system_64_ ? texts::caption_64 : texts::caption, platform::CodePage::utf8);
}

int SetupBehaviour::box(common::DialogView& view, const std::string& text, const std::string& caption,
                        MessageIcon icon, MessageButtons buttons) {
  return view.message_box(platform::to_wide(text, platform::CodePage::utf8),
                          platform::to_wide(caption, platform::CodePage::utf8), icon, buttons);
}

void SetupBehaviour::on_init(common::DialogView& view) {
  system_64_ = system_.native_64bit();
  options_ = parse_setup_options(command_line_);
  if (!options_.valid) {
    box(view, texts::usage, texts::error_caption, MessageIcon::error);
    exit_code_ = 2;
    view.end(common::id_cancel);
    return;
  }
  view.set_text(id_folder, options_.folder.value_or(default_folder_));

  bool start = options_.silent;
  const auto library = system_.installed_library();
  const auto previous = library ? previous_install_folder(*library) : std::nullopt;
  if (previous) {
    bool take_over = options_.silent;
    if (!options_.silent) {
      take_over = box(view, with_argument(texts::previous_found, utf8(*previous)), utf8(caption()),
                      MessageIcon::question, MessageButtons::yes_no) == common::id_yes;
    }
    if (take_over) {
      kind_ = kind_over_previous(options_.folder_option, view.text(id_folder), *previous);
      if (!options_.folder_option) view.set_text(id_folder, *previous);
      start = true;
    }
  }
  if (start) view.post_command(common::id_ok);
}

void SetupBehaviour::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  if (control == id_change_folder) {
    auto chosen = view.pick_folder(L"Choose a folder");
    if (chosen && !chosen->empty()) view.set_text(id_folder, *chosen);
  } else if (control == common::id_ok) {
    common::WaitCursor wait(view);
    install(view);
  } else if (control == common::id_cancel) {
    view.end(common::id_cancel);
  }
}

void SetupBehaviour::fail(common::DialogView& view) {
  if (!options_.silent) box(view, texts::emergency_exit, texts::error_caption, MessageIcon::error);
  exit_code_ = 1;
  view.end(common::id_cancel);
}

void SetupBehaviour::install(common::DialogView& view) {
  const std::wstring folder = trim_install_folder(view.text(id_folder));
  if (!install_folder_acceptable(folder) || !ansi_form(folder) || !system_.system_programs_found()) {
    fail(view);
    return;
  }
  platform::make_folder(folder);
  for (const wchar_t* sub : {L"\\cert", L"\\CryDir", L"\\DeCryDir"}) platform::make_folder(folder + sub);
  if (!extract(view, folder)) return;
  if (!fill_templates(view, folder)) {
    fail(view);
    return;
  }
  if (!register_and_import(view, folder)) return;
  for (const wchar_t* name : {L"\\registry.key", L"\\registr2.key", L"\\install.reg"}) {
    platform::delete_file(folder + name);
  }
  if (make_group(view, folder)) finish(view);
}

bool SetupBehaviour::extract(common::DialogView& view, const std::wstring& folder) {
  bool shell_restarted = false;
  for (;;) {
    const int result = system_.extract(folder);
    if (result == 0) return true;
    if (result != 2) {
      fail(view);
      return false;
    }
    if (shell_restarted || !system_.can_restart_shell()) break;
    system_.restart_shell();
    shell_restarted = true;
  }
  // The installation is abandoned: it is repeated after the restart.
  exit_code_ = 1;
  if (options_.silent) {
    system_.reboot();
  } else if (box(view, texts::restart_and_repeat, texts::caption, MessageIcon::question, MessageButtons::yes_no) ==
             common::id_yes) {
    system_.reboot();
  } else {
    box(view, texts::repeat_later, texts::caption, MessageIcon::error);
  }
  view.end(common::id_cancel);
  return false;
}

bool SetupBehaviour::fill_one(common::DialogView& view, const std::wstring& folder, const char* name,
                              const std::string& text) {
  const std::wstring path = folder + L"\\" + platform::to_wide(name, platform::CodePage::utf8);
  if (write_whole_file(path, text.data(), text.size()) != WHOLE_FILE_OK) {
    if (!options_.silent) box(view, with_argument(texts::cannot_create, utf8(path)), texts::error_caption, MessageIcon::error);
    return false;
  }
  return true;
}

bool SetupBehaviour::fill_templates(common::DialogView& view, const std::wstring& folder) {
  const std::string ansi = *ansi_form(folder);
  const std::string escaped = registry_escaped(ansi);
  struct Template {
    const char* name;
    std::vector<std::string> arguments;
  };
  std::vector<std::string> batch = batch_arguments(ansi);
  batch[1] = common::to_oem(batch[1]);
  const Template templates[] = {
      {"testhash.cmd", batch},
      {"registry.key", repeated(escaped, registry_key_places)},
      {"registr2.key", repeated(escaped, registr2_places)},
      {"install.reg", repeated(escaped, install_reg_places)},
      {"uninstall.dat", repeated(ansi, uninstall_places)},
  };
  std::string registry_key;
  for (const Template& t : templates) {
    const std::string name = t.name;
    std::optional<std::string> text;
    if (name == "registr2.key") {
      text = registr2_template(registry_key);
    } else {
      const std::wstring path = folder + L"\\" + platform::to_wide(name, platform::CodePage::utf8);
      text = read_template(path);
      if (!text) {
        if (!options_.silent) {
          box(view, with_argument(texts::cannot_open, utf8(path)), texts::error_caption, MessageIcon::error);
        }
        return false;
      }
      if (name == "registry.key") registry_key = *text;
    }
    auto filled = fill_template(*text, t.arguments);
    if (!filled) return false;
    if (name == "install.reg" && kind_ != InstallKind::update_in_place) *filled += user_settings_removal;
    if (!fill_one(view, folder, t.name, *filled)) return false;
  }
  return true;
}

bool SetupBehaviour::register_and_import(common::DialogView& view, const std::wstring& folder) {
  std::vector<std::wstring> servers = {L"Lumeron.dll", L"Caskel.dll"};
  if (system_64_) servers.insert(servers.end(), {L"Lumeron64.dll", L"Caskel64.dll"});
  std::vector<std::wstring> imports;
  if (kind_ == InstallKind::fresh) imports.push_back(L"registry.key");
  if (kind_ == InstallKind::update_elsewhere) imports.push_back(L"registr2.key");
  imports.insert(imports.end(), {L"dontload.reg", L"install.reg"});

  bool ok = true;
  for (const auto& server : servers) {
    if (ok) ok = system_.register_server(folder + L"\\" + server) == 0;
  }
  for (const auto& file : imports) {
    if (ok) ok = system_.import_registry(folder + L"\\" + file) == 0;
  }
  if (ok) return true;
  if (!options_.silent) box(view, texts::needs_rights, texts::error_caption, MessageIcon::error);
  exit_code_ = 1;
  view.end(common::id_cancel);
  return false;
}

bool SetupBehaviour::make_group(common::DialogView& view, const std::wstring& folder) {
  const std::wstring path = folder + L"\\DdeCmd.txt";
  std::vector<std::uint8_t> bytes;
  bool ok = false;
  if (read_whole_file(path, bytes) != WHOLE_FILE_OK) {
    if (!options_.silent) box(view, with_argument(texts::cannot_open_dde, utf8(path)), texts::error_caption, MessageIcon::error);
  } else {
    platform::delete_file(path);
    if (bytes.size() > dde_file_limit) bytes.resize(dde_file_limit);
    auto commands = dde_commands(std::string(bytes.begin(), bytes.end()), *ansi_form(folder));
    if (!commands) {
      fail(view);
      return false;
    }
    // Program Manager is given the last command twice, as it always was.
    ok = system_.program_manager(*commands) &&
         (commands->empty() || system_.program_manager({commands->back()}));
  }
  if (!ok && !options_.silent) box(view, texts::dde_error_text, texts::dde_error_caption, MessageIcon::error);
  return true;
}

void SetupBehaviour::finish(common::DialogView& view) {
  if (system_.restart_needed()) {
    if (options_.silent || box(view, texts::restart_to_finish, texts::caption, MessageIcon::question,
                               MessageButtons::yes_no) == common::id_yes) {
      system_.reboot();
    }
  } else if (!options_.silent) {
    box(view, kind_ == InstallKind::update_in_place ? texts::updated : texts::installed, texts::done_caption,
        MessageIcon::none);
  }
  view.end(common::id_ok);
}

}  // namespace installer
