// The dialog that lists a certificate chain, with each node's check status,
// and opens the selected certificate with the system's viewer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/dialog_view.h"
#include "common/shared_dialog_forms.h"

namespace common {

// The chain the host owns and the functions it bound to read it (texts
// from the libraries are in the ANSI code page).
struct ChainAccess {
  void* head = nullptr;
  std::function<void*(void* node)> GetNextNode;
  std::function<const char*(void* node)> GetNodeFilename;
  std::function<int(void* node)> GetNodeStatus;
  // The size-query convention: without a buffer the size comes back in
  // *length.
  std::function<int(void* node, void* buffer, int* length)> GetNodeBuffer;
  // Writes the node's certificate description into the buffer, or nothing.
  std::function<void(char* buffer, int* size, void* node)> GetNodeCommonName;
  std::function<const char*(int code)> CrErrorText;  // UTF-8
};

class CChainCertif : public DialogBehaviour {
 public:
  // Each entry is kept within the 1000-byte buffer of its text.
  static constexpr std::size_t entry_limit = 999;

  CChainCertif(const ChainCertifForm& form, ChainAccess chain);

  void on_init(DialogView& view) override;
  void on_command(DialogView& view, int control, Notice notice) override;

 private:
  std::wstring entry_text(void* node, int number) const;
  std::wstring file_text(void* node) const;
  void open_selected(DialogView& view);
  bool write_temp_certificate(DialogView& view, void* node, std::wstring& path);

  ChainCertifForm form_;
  ChainAccess chain_;
  std::vector<void*> nodes_;
};

}  // namespace common
