// Exports of the library time.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/time/library_time.h"
#include "platform/clock.h"

extern "C" {

// The record comes from allocate_node and must go back through FreeLibraryTime, which calls the
// matching free_node.
int CreateLibraryTime(LibraryTime** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  // Zero-filled: a record read before it is set holds 0000-00-00 00:00:00.
  *out = static_cast<LibraryTime*>(asn1::allocate_node(sizeof(LibraryTime)));
  return *out == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
}

int FreeLibraryTime(LibraryTime* time) {
  if (time == nullptr) return ASN1_ERR_PARAM;
  asn1::free_node(time);
  return ASN1_OK;
}

// The arguments run day, month, year while the record starts with the year, so the initializer
// reorders them. Ranges are not checked: month 13 is stored here and refused later by
// AddDaysToLibTime.
int SetLibraryTime(LibraryTime* time, int day, int month, int year, int hour, int minute, int second) {
  if (time == nullptr) return ASN1_ERR_PARAM;
  *time = {year, month, day, hour, minute, second};
  return ASN1_OK;
}

int GetLibraryTime(const LibraryTime* time, int* day, int* month, int* year, int* hour, int* minute, int* second) {
  // Every output is required; when one is null, none is written.
  if (time == nullptr || day == nullptr || month == nullptr || year == nullptr || hour == nullptr ||
      minute == nullptr || second == nullptr)
    return ASN1_ERR_PARAM;
  *day = time->day;
  *month = time->month;
  *year = time->year;
  *hour = time->hour;
  *minute = time->minute;
  *second = time->second;
  return ASN1_OK;
}

int CopyLibraryTime(LibraryTime* destination, const LibraryTime* source) {
  if (destination == nullptr || source == nullptr) return ASN1_ERR_PARAM;
  *destination = *source;
  return ASN1_OK;
}

int GetCurrentLibTime(LibraryTime* time) {
  // A null record counts as success and the clock is not read.
  if (time == nullptr) return ASN1_OK;
  const platform::UtcTime now = platform::utc_now();
  *time = {now.year, now.month, now.day, now.hour, now.minute, now.second};
  return ASN1_OK;
}

// The time of day stays as it is; only the date fields move.
int AddDaysToLibTime(LibraryTime* time, uint32_t days) {
  if (time == nullptr) return ASN1_ERR_PARAM;
  return asn1::add_days(time, days);
}

int DecodeTime(const uint8_t* data, uint32_t length, LibraryTime* out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  void* value = nullptr;
  uint32_t consumed;
  int result;
  try {
    // An exception must not leave an extern "C" function, so bad_alloc becomes an error code.
    // consumed is not compared with length, so bytes after the Time do not matter.
    result = asn1::decode_value(data, length, &asn1::kTimeDescriptor, &value, &consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
  if (result != ASN1_OK) return result;
  result = asn1::time_from_value(static_cast<Asn1ChoiceValue*>(value), out);
  // Released whether or not the conversion succeeded; out holds plain numbers and refers to
  // nothing in the tree.
  asn1::free_value(&asn1::kTimeDescriptor, value);
  return result;
}

int CompareTime(const LibraryTime* a, const LibraryTime* b) {
  // 0 therefore means either equal times or a null argument.
  if (a == nullptr || b == nullptr) return 0;
  return asn1::compare_times(*a, *b);
}

// 0 means within the period and 1 outside it, with a null argument counted as outside. Both ends
// belong to the period: a time equal to notAfter still gives 0.
int TestTimeValidity(const LibraryTime* notBefore, const LibraryTime* time, const LibraryTime* notAfter) {
  if (notBefore == nullptr || time == nullptr || notAfter == nullptr) return 1;
  return asn1::compare_times(*notBefore, *time) <= 0 && asn1::compare_times(*time, *notAfter) <= 0 ? 0 : 1;
}

}  // extern "C"
