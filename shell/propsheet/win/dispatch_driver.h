// The automation interface over COM: applications created from their
// programmatic identifiers, objects reached through IDispatch::Invoke by
// dispatch identifier. Variants by reference are passed as VT_VARIANT |
// VT_BYREF pointing at the value; omitted arguments as VT_ERROR
// DISP_E_PARAMNOTFOUND. A failing call throws its exception's text.
#pragma once

#include "shell/propsheet/office/automation.h"

namespace propsheet {

class DispatchStarter : public automation::Starter {
 public:
  DispatchStarter() = default;
  ~DispatchStarter() override;
  DispatchStarter(const DispatchStarter&) = delete;
  DispatchStarter& operator=(const DispatchStarter&) = delete;

  // COM for this thread (single-threaded apartment); a thread already in
  // another apartment keeps it.
  bool initialize() override;
  // Null when the identifier is not registered or the server does not start.
  automation::ObjectRef create(const std::string& program_id) override;

 private:
  bool uninitialize_ = false;
};

}  // namespace propsheet
