// Library times of the ASN.1 library held by an owner that frees them.
#pragma once

#include <memory>

#include "asn1/asn1_api.h"
#include "cms/binding/asn1_binding.h"

namespace cms {

struct TimeDeleter {
  void operator()(LibraryTime* time) const { CMS_ASN1(FreeLibraryTime)(time); }
};
using OwnedTime = std::unique_ptr<LibraryTime, TimeDeleter>;

// A new time (null when out of memory).
inline OwnedTime new_time() {
  LibraryTime* time = nullptr;
  if (CMS_ASN1(CreateLibraryTime)(&time) != 0) return nullptr;
  return OwnedTime(time);
}

// The current UTC time (null when out of memory).
inline OwnedTime current_time() {
  OwnedTime now = new_time();
  if (now) CMS_ASN1(GetCurrentLibTime)(now.get());
  return now;
}

}  // namespace cms

namespace cms {

// A time argument of an export: the time given, or (null) the current time
// taken once when the call starts.
class CallTime {
 public:
  explicit CallTime(const LibraryTime* given) : time_(given) {
    if (time_ == nullptr) {
      now_ = current_time();
      time_ = now_.get();
    }
  }
  // Null only when the current time could not be made (out of memory).
  const LibraryTime* get() const { return time_; }

 private:
  const LibraryTime* time_;
  OwnedTime now_;
};

}  // namespace cms
