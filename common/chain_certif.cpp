/*
 * Shows the host's chain as list rows and opens the chosen one. on_init walks the chain once and
 * fills nodes_ in the same order as the rows, so a row's index is the node's index in later
 * commands. A node with a file name is opened from that file; one without is first written to a
 * temporary file. The node pointers are borrowed, so the host must keep the chain alive while the
 * dialog runs.
 */
#include "common/chain_certif.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "common/certificate_open.h"
#include "common/dialog_paths.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace common {
namespace {

constexpr wchar_t attached_text[] = L"Сертификат прикреплен к ЭП, находится в том же файле";
constexpr wchar_t no_certificate[] = L"Нет ни одного подходящего сертификата";
constexpr int entry_buffer_size = 1000;

// Reads at most 999 bytes, so a longer text is cut instead of being refused for its length. Null
// gives an empty string.
std::wstring from_ansi(const char* text) {
  std::wstring wide;
  if (text == nullptr) return wide;
  const std::size_t length = strnlen(text, entry_buffer_size - 1);
  platform::ansi_to_wide(std::string(text, length).c_str(), wide, entry_buffer_size);
  return wide;
}

// Cut to `limit` code units without splitting a surrogate pair.
void cut_at_character(std::wstring& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t end = limit;
  // With 16-bit wchar_t, a high surrogate as the last kept unit would lose its partner, so it is
  // dropped too: at limit 999 such a text ends at 998 units. With 32-bit wchar_t there are no
  // pairs to split.
  if (sizeof(wchar_t) == 2 && end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
  text.resize(end);
}

}  // namespace

CChainCertif::CChainCertif(const ChainCertifForm& form, ChainAccess chain) : form_(form), chain_(std::move(chain)) {}

std::wstring CChainCertif::file_text(void* node) const {
  const char* name = chain_.GetNodeFilename ? chain_.GetNodeFilename(node) : nullptr;
  return name ? from_ansi(name) : std::wstring(attached_text);
}

std::wstring CChainCertif::entry_text(void* node, int number) const {
  // The host writes the certificate's description over the count text;
  // when it writes nothing the count stays.
  char buffer[entry_buffer_size] = {};
  if (chain_.GetNodeCommonName) {
    int size = sizeof buffer;
    chain_.GetNodeCommonName(buffer, &size, node);
    // Ends the text within the buffer even if the host filled all 1000 bytes without a terminator.
    buffer[sizeof buffer - 1] = '\0';
  }
  std::wstring text = buffer[0] ? from_ansi(buffer) : L"Сертификат " + std::to_wstring(number);
  // Without a status function the node counts as failed with -1, so a row is not shown as checked
  // when nothing could tell.
  const int status = chain_.GetNodeStatus ? chain_.GetNodeStatus(node) : -1;
  if (status == 0) {
    text += L" - проверен";
  } else {
    const char* reason = chain_.CrErrorText ? chain_.CrErrorText(status) : nullptr;
    text += L" - " + platform::to_wide(reason ? reason : "", platform::CodePage::utf8) + L", ошибка номер " +
            std::to_wstring(status);
  }
  cut_at_character(text, entry_limit);
  return text;
}

void CChainCertif::on_init(DialogView& view) {
  nodes_.clear();
  view.clear_items(form_.list);
  view.set_text(form_.file_edit, L"нет");
  if (chain_.head) view.set_text(form_.file_edit, file_text(chain_.head));
  // Without GetNextNode the walk stops after the head, which still gets its row.
  for (void* node = chain_.head; node; node = chain_.GetNextNode ? chain_.GetNextNode(node) : nullptr) {
    nodes_.push_back(node);
    view.add_item(form_.list, entry_text(node, static_cast<int>(nodes_.size())));
  }
  // This row has no node behind it. nodes_ stays empty, so index 0 fails the range checks in
  // on_command and open_selected.
  if (nodes_.empty()) view.add_item(form_.list, no_certificate);
  view.select(form_.list, 0);
}

void CChainCertif::on_command(DialogView& view, int control, Notice notice) {
  if (control == form_.list && notice == Notice::selection_changed) {
    const int selected = view.selection(form_.list);
    if (selected >= 0 && static_cast<std::size_t>(selected) < nodes_.size())
      view.set_text(form_.file_edit, file_text(nodes_[selected]));
  } else if ((control == id_ok && notice == Notice::clicked) ||
             (control == form_.list && notice == Notice::double_clicked)) {
    open_selected(view);
  } else if (control == id_cancel && notice == Notice::clicked) {
    view.end(id_cancel);
  }
}

// Copies the node's encoded certificate into a file for the viewer. On success the file is left in
// place, since the viewer reads it after this returns; the next call removes it before making its
// own.
bool CChainCertif::write_temp_certificate(DialogView& view, void* node, std::wstring& path) {
  // A private folder of the user's own, and a file made anew there: no
  // one else's file or link is ever written through.
  std::FILE* file = nullptr;
  if (MakePrivateTempPath(path, L"tempcert.cer")) {
    platform::delete_file(path);
    file = platform::create_new_file(path);
  }
  if (file == nullptr) {
    view.message_box(L"Ошибка создания временного файла", L"Ошибка", platform::MessageIcon::error);
    return false;
  }
  int length = 0;
  bool written = false;
  if (chain_.GetNodeBuffer) {
    const int asked = chain_.GetNodeBuffer(node, nullptr, &length);
    // The size query may answer 0 or 49, and either counts only with a positive length; the second
    // call must return 0.
    if ((asked == 0 || asked == 49) && length > 0) {
      // Ten spare bytes are offered as capacity: a reported length of 1200 gives a 1210-byte
      // buffer. Only the `got` bytes returned are written, after a check that they fit.
      std::vector<unsigned char> der(static_cast<std::size_t>(length) + 10);
      int got = static_cast<int>(der.size());
      if (chain_.GetNodeBuffer(node, der.data(), &got) == 0 && got >= 0 &&
          static_cast<std::size_t>(got) <= der.size())
        written = platform::write_all(file, der.data(), static_cast<std::size_t>(got));
    }
  }
  // fclose stands first so that the file is closed even when the write failed. Its result counts
  // because buffered data may fail to reach the disk only at this point.
  written = std::fclose(file) == 0 && written;
  // Removes an incomplete file, which has to be closed first for Windows to delete it.
  if (!written) platform::delete_file(path);
  return written;
}

void CChainCertif::open_selected(DialogView& view) {
  const int selected = view.selection(form_.list);
  if (selected < 0 || static_cast<std::size_t>(selected) >= nodes_.size()) {
    view.message_box(L"Не выбран", L"Ошибка", platform::MessageIcon::error);
    return;
  }
  WaitCursor wait(view);
  void* node = nodes_[selected];
  const char* name = chain_.GetNodeFilename ? chain_.GetNodeFilename(node) : nullptr;
  std::wstring path;
  if (name) {
    path = from_ansi(name);
  } else if (!write_temp_certificate(view, node, path)) {
    return;
  }
  view.set_text(form_.file_edit, path);
  // Only a certificate bundle or a signature file goes to the shell by its
  // own extension; anything else opens in the certificate viewer.
  if (is_signature_file(path)) {
    open_signature_file(view, path);
    return;
  }
  open_certificate_file(view, path);
}

}  // namespace common
