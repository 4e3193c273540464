/*
 * Turns one raw base record into the texts the viewer shows and judges its dates. The bytes before
 * base_identifier_offset become the hex dump, the fields are cut out at fixed offsets, and the
 * message texts are joined from these pieces. Dates stay DD.MM.YYYY text and are compared as
 * strings, so nothing here parses them.
 */
#include "apps/settings/base_entry_text.h"

#include <cstdio>

namespace settings {
namespace {

const std::wstring seven_blanks(7, L' ');

// substr throws when the start lies past the end, so a short or empty date gives an empty tail
// instead.
std::wstring tail_from(const std::wstring& text, std::size_t at) { return at < text.size() ? text.substr(at) : L""; }

}  // namespace

std::wstring public_key_dump(const BaseRecord& record, const wchar_t* line_break) {
  std::wstring dump = seven_blanks;
  for (std::size_t i = 0; i < base_identifier_offset; ++i) {
    wchar_t hex[3];
    std::swprintf(hex, 3, L"%02X", static_cast<unsigned>(record[i]));
    dump += hex;
    if ((i + 1) % 4 == 0) dump += L"  ";
    // The break also follows the last full group of sixteen, so the dump ends with seven blanks
    // and the callers' texts begin with a break of their own.
    if ((i + 1) % 16 == 0) dump += line_break + seven_blanks;
  }
  return dump;
}

std::wstring record_identifier(const BaseRecord& record) {
  return record_field(record.data() + base_identifier_offset, base_identifier_size);
}

std::wstring key_entry_text(const BaseRecord& record) {
  return public_key_dump(record, L"\n") + L"\nИдентификатор абонента: " + record_identifier(record) +
         L"\n\nВывести данный ключ в отдельный файл для печати?";
}

CertificateFields certificate_fields(const BaseRecord& record) {
  const std::uint8_t* r = record.data();
  CertificateFields fields;
  fields.identifier = record_identifier(record);
  fields.full_name = record_field(r + 288, 50);
  fields.position = record_field(r + 338, 100);
  fields.organisation_code = record_field(r + 438, 4);
  fields.subdivision = record_field(r + 442, 100);
  fields.software = record_field(r + 542, 5);
  // Byte 547 follows the five software bytes: 0x21 to 0x7F there means the older form, and centre
  // and relations then stay empty.
  fields.older_form = r[547] > 0x20 && r[547] < 0x80;
  fields.start = record_field(r + 548, 10);
  fields.end = record_field(r + 558, 10);
  if (!fields.older_form) {
    fields.centre = record_field(r + 568, 140);
    fields.relations = record_field(r + 708, 50);
  }
  return fields;
}

std::wstring certificate_entry_text(const BaseRecord& record) {
  const CertificateFields f = certificate_fields(record);
  return public_key_dump(record, L"\r\n") + L"\r\nИдентификатор абонента: " + f.identifier + L"\r\n" +
         L"\r\nФ.И.О.: " + f.full_name + L"\r\nДолжность: " + f.position +
         L"\r\nКод организации участника ЭДО: " + f.organisation_code + L"\r\nНаименование подразделения: " +
         f.subdivision + L"\r\nКраткое наименование ПО: " + f.software + L"\r\nДата начала действия: " + f.start +
         L"\r\nДата окончания действия: " + f.end + L"\r\n\r\n" + certificate_integrity_text;
}

std::wstring certificate_header(const CertificateFields& fields, platform::LocalDate today) {
  return outside_validity(date_text(today), fields.start, fields.end)
             ? L"Внимание! Сертификат недействителен. Срок действия закончен!"
             : L"Информация о сертификате";
}

// 01.02.2024 against 31.01.2024: the years are equal, then "02.2024" is above "01.2024", so the
// first is later, though comparing whole texts at once would say the opposite.
int compare_date_texts(const std::wstring& a, const std::wstring& b) {
  if (const int years = tail_from(a, 6).compare(tail_from(b, 6))) return years;
  if (const int months = tail_from(a, 3).compare(tail_from(b, 3))) return months;
  return a.compare(b);
}

std::wstring date_text(platform::LocalDate date) {
  wchar_t text[16];
  // The remainders bound the width of each number, so the text fits the 16 characters whatever the
  // date holds.
  std::swprintf(text, 16, L"%02d.%02d.%04d", date.day % 100, date.month % 100, date.year % 10000);
  return text;
}

// Both limits belong to the validity: a day equal to `start` or `end` compares as zero and is
// inside.
bool outside_validity(const std::wstring& today, const std::wstring& start, const std::wstring& end) {
  return compare_date_texts(today, start) < 0 || compare_date_texts(today, end) > 0;
}

}  // namespace settings
