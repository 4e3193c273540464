// The signatures page's behaviour (dialog 106): for one file it lists every
// signature the file carries with the result of its check, the suite's own
// blocks against the base chosen in combo 1012 or the signers of its CMS
// ".p7s" with their chains; it deletes the newest signatures when the sheet
// is applied. The Office opening (button 1001) is handed to its host.
#pragma once

#include <functional>
#include <string>

#include "common/dialog_view.h"
#include "shell/propsheet/admin_check.h"
#include "shell/propsheet/check_settings.h"
#include "shell/propsheet/cms_chains.h"
#include "shell/propsheet/crypto_libraries.h"

namespace propsheet {

inline constexpr const char no_certificates_text[] = "Прикрепленные сертификаты не обнаружены";
inline constexpr const char no_chain_text[] = "Нет цепочки сертификатов";

// What the page is given by the object or entry that makes it.
struct PageSetup {
  std::string file;           // the file whose signatures are listed (UTF-8)
  bool office_mode = false;   // an Office entry: open the document after filling
  bool two_path_mode = false;  // OpenInOffice2: no box when it is no document
  std::string result_path;    // the stamped copy's path in that mode
  CheckHost host;             // the administrators' base check's dialogs, the chain dialog
  // Whether the document's type is one Office opens (beside the known
  // extensions); none: by the extension alone.
  std::function<bool(const std::string& file)> document_recognised;
  // Opens the document in Office (button 1001, or after filling in Office mode).
  std::function<void(common::DialogView& view)> open_in_office;
};

class CPropSheetPage : public common::PageBehaviour {
 public:
  CPropSheetPage(Libraries& libraries, PageSetup setup);

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;
  bool on_apply(common::DialogView& view) override;

  // The handlers, as the window's messages reach them.
  void FillSignatureList(common::DialogView& view);
  void OnBaseChanged(common::DialogView& view);
  void OnSelectSignature(common::DialogView& view);
  void OnShowChain(common::DialogView& view);
  void OnDeleteLast(common::DialogView& view);
  bool OnApply(common::DialogView& view);

  // The host of the checks' dialogs, once the page's window exists.
  void set_host(CheckHost host) { setup_.host = std::move(host); }

  bool office_allowed() const { return office_allowed_; }
  const std::string& info_text() const { return info_text_; }
  int rows_at_fill() const { return rows_at_fill_; }
  CrlChainNode* current_chain() const { return current_chain_; }

 private:
  // The fill's steps; each false ends it with `error` for the error view.
  void fill(common::DialogView& view, std::string& error);
  void fill_cms(common::DialogView& view, const CheckSettings& settings, const std::string& signature_file,
                const std::string& selected, std::string& error);
  void fill_own(common::DialogView& view, const CheckSettings& settings, const std::string& signature_file,
                const std::string& selected, cr_handle context);
  void show_error(common::DialogView& view, const std::string& text);
  void show_chain_count(common::DialogView& view, CrlChainNode* chain);
  void disable_office(common::DialogView& view);
  void create_columns(common::DialogView& view, bool cms);
  bool apply_cms(const std::string& p7s, int n, std::string& message);
  bool apply_own(const CheckSettings& settings, const std::string& signature_file, int n, std::string& message);

  Libraries& libraries_;
  PageSetup setup_;
  CmsChains chains_;
  CrlChainNode* current_chain_ = nullptr;
  std::string info_text_;
  int rows_at_fill_ = 0;
  bool filling_ = false;
  bool deletion_pending_ = false;
  bool office_allowed_ = false;
};

}  // namespace propsheet
