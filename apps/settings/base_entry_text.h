// What the base viewer shows of one entry: the public key as a hex dump,
// a key's identifier and question, a certificate record's fields and
// whether today lies within its validity.
#pragma once

#include <string>

#include "apps/settings/key_base_file.h"
#include "platform/clock.h"

namespace settings {

inline constexpr wchar_t certificate_integrity_text[] = L"Не включен режим проверки целостности сертификатов";

// The 256 public-key bytes: seven blanks first, "%02X" each, two blanks
// after every fourth byte and after every sixteenth the line break and
// seven blanks.
std::wstring public_key_dump(const BaseRecord& record, const wchar_t* line_break);

// A key's message: the dump, its identifier and the question.
std::wstring key_entry_text(const BaseRecord& record);
// The identifier of the record (trailing blanks removed).
std::wstring record_identifier(const BaseRecord& record);

struct CertificateFields {
  std::wstring identifier, full_name, position, organisation_code, subdivision, software, start, end;
  std::wstring centre, relations;  // empty in the older record form
  bool older_form = false;
};
CertificateFields certificate_fields(const BaseRecord& record);

// The certificate's body in the viewer: the dump with CR LF, the fields
// and the integrity text.
std::wstring certificate_entry_text(const BaseRecord& record);
// "Информация о сертификате", or the warning when today is outside the
// validity dates.
std::wstring certificate_header(const CertificateFields& fields, platform::LocalDate today);

// DD.MM.YYYY texts compared from the year on, then from the month on,
// then whole: below, equal to or above zero.
int compare_date_texts(const std::wstring& a, const std::wstring& b);
std::wstring date_text(platform::LocalDate date);
// Whether `today` lies before `start` or after `end`.
bool outside_validity(const std::wstring& today, const std::wstring& start, const std::wstring& end);

}  // namespace settings
