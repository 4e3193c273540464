#include "apps/keygen/ferrow_state.h"

namespace keygen {

void FerrowState::close_context() {
  if (context != 0 && core.cr_uninit != nullptr) core.cr_uninit(context);
  context = 0;
}

void FerrowState::close_flow() {
  for (cr_handle* key : {&found_key, &new_key}) {
    if (*key != 0 && core.cr_elgkey_close != nullptr) core.cr_elgkey_close(context, *key);
    *key = 0;
  }
  close_context();
}

}  // namespace keygen
