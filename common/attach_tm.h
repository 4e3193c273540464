// The dialog that waits for a touch-memory tablet (or the token): it asks
// the crypto core for a carrier's number every 100 ms and ends with OK as
// soon as one answers, or with Cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/dialog_view.h"
#include "common/shared_dialog_forms.h"

namespace common {

// The host's bound cr_get_tm_number and its open context.
struct TabletPoll {
  std::intptr_t context = 0;
  std::function<int(std::intptr_t context, void* buffer, int* length)> get_tm_number;
};

class CAttachTM : public DialogBehaviour {
 public:
  static constexpr int poll_timer = 1;
  static constexpr unsigned poll_period_ms = 100;

  // `prompt`: the text the key generation program sets before the run;
  // empty keeps the resource's text.
  CAttachTM(const AttachTmForm& form, TabletPoll poll, std::wstring prompt = {});

  void on_init(DialogView& view) override;
  void on_timer(DialogView& view, int timer) override;
  void on_command(DialogView& view, int control, Notice notice) override;

 private:
  AttachTmForm form_;
  TabletPoll poll_;
  std::wstring prompt_;
};

}  // namespace common
