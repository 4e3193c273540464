/*
 * Builds each line in memory and appends it to the file in one piece. The line methods ask the
 * ASN.1 library for a name and pass it through object_line to write, which converts the format,
 * prints the arguments into a buffer and gives the bytes to put. A null file_ turns the writers
 * into no-ops, so callers need not ask is_open first.
 */
#include "cms/chains/walk_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace cms {
namespace {

constexpr uint32_t kDescriptionLength = 1000;

std::FILE* as_file(void* file) { return static_cast<std::FILE*>(file); }

}  // namespace

std::string text_1251(const char* utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

std::string key_id_1251(const char* id_866) {
  return platform::from_wide(platform::to_wide(id_866, platform::CodePage::cp866), platform::CodePage::cp1251);
}

WalkLog::WalkLog(const char* path) {
  std::wstring wide;
  if (path == nullptr || path[0] == '\0' || !platform::ansi_to_wide(path, wide, platform::max_path_chars)) return;
  // Append keeps the reports already in the file; binary keeps "\n" as one byte on Windows.
  file_ = platform::open_file(wide, "ab");
}

WalkLog::~WalkLog() {
  if (file_ != nullptr) std::fclose(as_file(file_));
}

void WalkLog::put(const char* text_1251, std::size_t length) {
  if (file_ != nullptr && length != 0) platform::write_all(as_file(file_), text_1251, length);
}

void WalkLog::write(const char* format, ...) {
  if (file_ == nullptr) return;
  // ASCII is the same in both code pages, so the % specifications survive the conversion.
  const std::string format_1251 = text_1251(format);
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The measuring pass uses up `arguments`, so the printing pass needs a copy.
  va_copy(again, arguments);
  const int needed = std::vsnprintf(nullptr, 0, format_1251.c_str(), arguments);
  va_end(arguments);
  if (needed > 0) {
    // One more byte for the terminator, which is not written out: a text of 5 characters takes a
    // buffer of 6 and puts 5 bytes in the file.
    std::vector<char> text(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format_1251.c_str(), again);
    put(text.data(), static_cast<std::size_t>(needed));
  }
  va_end(again);
}

void WalkLog::object_line(const char* label, const char* description, const char* file) {
  // write converts its format but not its arguments, so the label is converted here.
  write("%s: %s\n", text_1251(label).c_str(), description);
  if (file != nullptr) write("Имя файла: %s\n", file);
}

void WalkLog::certificate_line(const char* label, Certificate* certificate, const char* file) {
  if (file_ == nullptr) return;
  if (certificate == nullptr) {
    write("%s\n", text_1251(label).c_str());
    return;
  }
  char description[kDescriptionLength] = {};
  uint32_t size = kDescriptionLength;
  // When the name cannot be had, the line still goes out with nothing after the colon.
  if (CMS_ASN1(GetCertificateCN)(certificate, description, &size) != 0) description[0] = '\0';
  object_line(label, description, file);
}

void WalkLog::crl_line(const char* label, X509Crl* crl, const char* file) {
  if (file_ == nullptr) return;
  if (crl == nullptr) {
    write("%s\n", text_1251(label).c_str());
    return;
  }
  char description[kDescriptionLength] = {};
  uint32_t size = kDescriptionLength;
  if (CMS_ASN1(GetCrlCN)(crl, description, &size) != 0) description[0] = '\0';
  object_line(label, description, file);
}

}  // namespace cms
