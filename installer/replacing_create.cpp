#include "installer/replacing_create.h"

namespace installer {

ReplacingResult create_replacing_locked(const std::wstring& name, ReplacingSteps& steps) {
  std::optional<std::wstring> moved;  // where the old file now is
  for (int moves = 0;; ++moves) {
    if (steps.create()) return {true, moved.has_value()};
    if (moves == replacing_moves) break;
    const auto temp = steps.temp_name(name);
    if (!temp || !steps.move(name, *temp)) break;
    if (!steps.delete_at_restart(*temp)) {
      steps.move(*temp, name);
      break;
    }
    moved = temp;
  }
  if (moved) steps.move(*moved, name);
  return {false, false};
}

}  // namespace installer
