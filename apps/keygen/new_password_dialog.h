// The new key's password shown for the user to remember (CNewPassw): OK
// keeps the key, "Другой пароль" asks for another key pair with another
// password, Cancel gives the generation up.
#pragma once

#include <string>

#include "apps/keygen/resources/ferrow.rh"
#include "common/dialog_view.h"

namespace keygen {

class CNewPassw : public common::DialogBehaviour {
 public:
  explicit CNewPassw(const char* password) : password_(password) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

  // Closed with OK through "Другой пароль".
  bool another() const { return another_; }

 private:
  const char* password_;
  bool another_ = false;
};

}  // namespace keygen
