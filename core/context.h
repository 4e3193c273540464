// A library context: what cr_init opens and every key, network key and base
// belongs to. The call frame relies on the flags below.
#pragma once

#include <atomic>

#include "core/core_object.h"
#include "core/cr_api.h"

struct cr_context final : CoreObject {
  std::atomic<int> busy{0};     // 1 while an export works on the context
  std::atomic<int> no_wait{0};  // a busy context answers 10 instead of waiting
  std::atomic<int> generator_seeded{0};
  int main_key_loaded = 0;
  int touch_memory = 0;
  int token = 0;

  void release() override;
};
