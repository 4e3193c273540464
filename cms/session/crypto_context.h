// Contexts of the bound crypto core: InitCryptoContext, and the temporary
// context an export opens for the length of one call.
#pragma once

#include "core/cr_api.h"

namespace cms {

// Opens a context with the bound cr_init (whichever form the build has); a
// mode with bit 7 set that the core refuses with 32 is tried again without
// it. Seeds the generator with cr_init_prnd("", 0) when the build has it.
// 0 whenever a context was made, else the core's last answer (318 when no
// cr_init is bound, 32 for a null context pointer).
int init_crypto_context(int mode, int* flags, cr_handle* context);

// A files-carrier context with no key material, ended with cr_uninit when
// the object goes. Bind the core before making one.
class TemporaryContext {
 public:
  TemporaryContext();
  ~TemporaryContext();
  TemporaryContext(const TemporaryContext&) = delete;
  TemporaryContext& operator=(const TemporaryContext&) = delete;

  // 0 when the context is open, else why not.
  int result() const { return result_; }
  cr_handle handle() const { return handle_; }

 private:
  int result_;
  cr_handle handle_ = 0;
};

}  // namespace cms
