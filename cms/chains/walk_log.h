// The Russian report of a chain walk or a CRL check: a file opened for
// appending for the length of one check, its texts written in code page
// 1251. Texts are given here in UTF-8 and converted; descriptions of
// certificates and CRLs and file names are already in 1251 and written as
// they are. Without a path, or when the file does not open, nothing is
// written and the check goes on.
#pragma once

#include <cstddef>
#include <string>

#include "asn1/asn1_api.h"

namespace cms {

class WalkLog {
 public:
  explicit WalkLog(const char* path);
  ~WalkLog();
  WalkLog(const WalkLog&) = delete;
  WalkLog& operator=(const WalkLog&) = delete;

  bool is_open() const { return file_ != nullptr; }

  // `format` in UTF-8; the arguments are 1251 texts and numbers.
  void write(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  // "<label>: <description>\n", then "Имя файла: <file>\n" when the file is
  // known; with no object only "<label>\n".
  void certificate_line(const char* label, Certificate* certificate, const char* file);
  void crl_line(const char* label, X509Crl* crl, const char* file);

 private:
  void put(const char* text_1251, std::size_t length);
  void object_line(const char* label, const char* description, const char* file);

  void* file_ = nullptr;  // std::FILE*
};

// The UTF-8 text in code page 1251.
std::string text_1251(const char* utf8);

// A key identifier of the core (code page 866) in code page 1251.
std::string key_id_1251(const char* id_866);

}  // namespace cms
