// The installer's dialog (resource 102): the folder in edit 1001, "Сменить
// директорию" (1000) to pick another, "Установить" (OK) to install. Its
// initialisation reads the command line and the previous installation and
// may start the installation at once; OK runs the whole installation and
// ends the dialog.
#pragma once

#include <string>

#include "common/dialog_view.h"
#include "installer/command_line.h"
#include "installer/install_folder.h"
#include "installer/setup_system.h"

namespace installer {

enum : int { id_change_folder = 1000, id_folder = 1001 };

class SetupBehaviour : public common::DialogBehaviour {
 public:
  SetupBehaviour(SetupSystem& system, std::wstring default_folder, std::wstring command_line)
      : system_(system), default_folder_(std::move(default_folder)), command_line_(std::move(command_line)) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

  // The dialog's caption, by the system's bitness (known after on_init).
  std::wstring caption() const;
  InstallKind kind() const { return kind_; }
  // The program's exit code: 0 installed (or cancelled by the user before
  // anything was done), 1 anything failed or was abandoned, 2 a bad command
  // line.
  int exit_code() const { return exit_code_; }

 private:
  void install(common::DialogView& view);
  bool extract(common::DialogView& view, const std::wstring& folder);
  bool fill_templates(common::DialogView& view, const std::wstring& folder);
  bool fill_one(common::DialogView& view, const std::wstring& folder, const char* name, const std::string& text);
  bool register_and_import(common::DialogView& view, const std::wstring& folder);
  bool make_group(common::DialogView& view, const std::wstring& folder);
  void finish(common::DialogView& view);
  void fail(common::DialogView& view);
  int box(common::DialogView& view, const std::string& text, const std::string& caption, platform::MessageIcon icon,
          platform::MessageButtons buttons = platform::MessageButtons::ok);

  SetupSystem& system_;
  std::wstring default_folder_;
  std::wstring command_line_;
  SetupOptions options_;
  bool system_64_ = false;
  InstallKind kind_ = InstallKind::fresh;
  int exit_code_ = 0;
};

}  // namespace installer
