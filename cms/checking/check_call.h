// What one checking export shares among the checks it runs: the crypto
// core bound once, one temporary context opened when the first signature
// is checked, and the answer of every signature already checked. A walk
// meets the root's self-signature in the certificate walk and in each CRL
// walk; it is verified once per call.
//
// Every checking export makes a CheckCall; one made while another is alive
// (an export's work run by another export, or a check that makes its own)
// joins it. The library is called from one thread at a time; each thread
// has calls of its own all the same.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/cr_api.h"
#include "cms/session/crypto_context.h"

namespace cms {

class CheckCall {
 public:
  CheckCall();
  ~CheckCall();
  CheckCall(const CheckCall&) = delete;
  CheckCall& operator=(const CheckCall&) = delete;

  // The call's temporary context, bound and opened on first need: 0, or
  // the binding's or cr_init's answer (39 outside any call).
  static int context(cr_handle* context);

  // A signature check's answer kept for the call, under the exact bytes of
  // the key, its parameter set, the signed bytes and the signature.
  static bool recall(const std::string& check, int* result);
  static void remember(const std::string& check, int result);

 private:
  struct Shared {
    bool bound = false;
    int bind_result = 0;
    std::unique_ptr<TemporaryContext> temporary;
    std::map<std::string, int> answers;
  };
  static Shared* current();

  std::unique_ptr<Shared> own_;
};

}  // namespace cms
