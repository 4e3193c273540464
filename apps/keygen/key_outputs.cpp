/*
 * Writes the file chosen for a new key, which is a public key, a certificate or a request, and
 * then has the public-key form printed. WriteKeyOutputs takes the identifier and record from the
 * public-key handle, derives both file names from the identifier and asks before replacing a file.
 * The contents are gathered in memory and written only if building them succeeded. Each failure
 * shows a box and returns false before the form is reached.
 */
#include "apps/keygen/key_outputs.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "apps/keygen/ca_certificate.h"
#include "apps/keygen/cert_request.h"
#include "apps/keygen/flow_boxes.h"
#include "apps/keygen/output_file.h"
#include "apps/keygen/public_key_printout.h"
#include "common/error_texts.h"
#include "common/operation_log.h"
#include "platform/codepage.h"
#include "platform/file_system.h"

namespace keygen {
namespace {

struct OutputKind {
  const wchar_t* extension;
  const wchar_t* default_name;
  const char* message_text;
  const char* failure_text;
};

// Indexed by output kind, so the order is fixed: WriteKeyOutputs tests for 1 as the certificate
// and 2 as the request.
const OutputKind output_kinds[] = {
    {L".key", L"publ.key", "с открытым ключом", "Открытый ключ не записан!"},
    {L".crt", L"publ.crt", "с сертификатом ТРЕВС", "Сертификат ТРЕВС не записан!"},
    {L".req", L"cert%s.req", "с запросом на сертификат", "Запрос на сертификат не записан!"},
};

// Lets a failed write, which brings no code of its own, go through the same report as a failed
// build.
constexpr int result_write_short = 47;

bool unfit_in_name(wchar_t c) { return c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr; }

// The identifier's part of a name: no separators, device or wildcard
// characters, and no ".." (a name that climbs out of the folder).
std::wstring name_part(std::wstring part) {
  for (wchar_t& c : part)
    if (unfit_in_name(c)) c = L'_';
  // The search resumes at the replaced spot and ends because "__" cannot match again; "..."
  // becomes "__.".
  for (std::size_t i = part.find(L".."); i != std::wstring::npos; i = part.find(L"..", i))
    part.replace(i, 2, L"__");
  return part;
}

std::wstring with_separator(const std::wstring& folder) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder;
  return folder + L"\\";
}

std::string not_created_text(const OutputKind& kind, int code) {
  return text_of("Не могу создать файл %s!\n\nОшибка номер %d (%s)", kind.message_text, code, common::CrErrorText(code));
}

CaRecordOwner record_owner(const FerrowState& state) {
  CaRecordOwner owner;
  owner.full_name = state.owner.full_name;
  owner.position = state.owner.position;
  owner.organisation = state.owner.organisation;
  owner.organisation_code = state.wizard.identifier.substr(0, 4);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // tm_mon counts from 0 and tm_year from 1900: March 2024 is held as 2 and 124.
  owner.created = {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
  return owner;
}

}  // namespace

OutputNames output_names(const std::wstring& folder, const std::wstring& identifier, int kind) {
  const OutputKind& k = output_kinds[kind];
  const std::wstring base = with_separator(folder);
  // Too short for an eight-character name, so the default is used: "AB12" gives "certAB12.req" for
  // a request and plain "publ.key" for a public key. `kind` must be 0 to 2, as current_output_kind
  // ensures.
  if (identifier.size() < 8) {
    std::wstring name = k.default_name;
    const std::size_t mark = name.find(L"%s");
    if (mark != std::wstring::npos) name.replace(mark, 2, name_part(identifier));
    return {base + name, base + L"hex_publ.rtf"};
  }
  // Cut before cleaning; as each replacement keeps the length, the part stays 8 characters long.
  const std::wstring part = name_part(identifier.substr(0, 8));
  return {base + part + k.extension, base + part + L".rtf"};
}

int current_output_kind(const FerrowState& state) {
  return state.wizard.kind != 0 && state.wizard.output_kind >= 0 && state.wizard.output_kind <= 2
             ? state.wizard.output_kind
             : 0;
}

bool WriteKeyOutputs(FerrowState& state, common::DialogView& view, cr_handle new_key, cr_handle public_key,
                     const unsigned char* carrier_number, const std::wstring& folder) {
  const int kind = current_output_kind(state);
  const OutputKind& k = output_kinds[kind];
  char identifier[100] = {};
  // Both lengths go in as buffer sizes; record_length is afterwards the number of record bytes to
  // use.
  int identifier_length = sizeof identifier;
  unsigned char record[public_key_record_size] = {};
  int record_length = sizeof record;
  const int info = state.core.cr_pkey_getinfo(public_key, identifier, &identifier_length, record, &record_length);
  if (info != 0) {
    error_box(view, not_created_text(k, info));
    error_box(view, k.failure_text);
    return false;
  }
  // The core's identifier is in code page 866: it is widened for file names and turned into 1251
  // for the printed form, while paths in messages are UTF-8.
  const std::wstring wide_identifier = platform::to_wide(identifier, platform::CodePage::cp866);
  const OutputNames names = output_names(folder, wide_identifier, kind);
  const std::string shown_path = platform::from_wide(names.output, platform::CodePage::utf8);

  if (platform::path_exists(names.output) &&
      !ask_yes_no(view,
                  text_of("Файл %s уже существует!\nИмя файла: %s\n\nХотите перезаписать этот файл ?", k.message_text,
                          shown_path.c_str()),
                  L"Файл уже существует")) {
    error_box(view, "Внимание! Ключи ЭП не созданы!");
    return false;
  }

  char field[identifier_field_size] = {};
  // strncpy fills the rest with zeros, so the fixed-width field goes into the file without stray
  // bytes. An identifier that fills the field has no terminator.
  std::strncpy(field, identifier, sizeof field);
  std::vector<unsigned char> bytes;
  int result = 0;
  if (kind == 2) {
    // The request library is bound when first needed; a pointer already set in the state skips
    // this.
    if (state.asn1.CreatePKCS10CertReq == nullptr && !BindRequestLibrary(state.settings.dll_path, state.asn1)) {
      const std::wstring library = RequestLibraryPath(state.settings.dll_path);
      error_box(view, text_of("Не могу найти библиотеку %s\nПроверьте параметры в реестре",
                              platform::from_wide(library, platform::CodePage::utf8).c_str()));
      error_box(view, k.failure_text);
      return false;
    }
    result = BuildCertRequest(state.core, state.context, new_key, record, record_length, field,
                              ca_owner_part(record_owner(state)), state.asn1, bytes);
  } else {
    // A public-key file is the record followed by the identifier field; a certificate begins the
    // same way and gets its remaining part appended below. A request's bytes come from
    // BuildCertRequest alone.
    bytes.assign(record, record + record_length);
    bytes.insert(bytes.end(), field, field + sizeof field);
  }
  if (kind == 1) {
    std::vector<std::uint8_t> rest;
    result = WriteCaCertificate(state.core, state.context, new_key, record, record_length, field,
                                ca_owner_part(record_owner(state)), rest);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
  }

  // Bytes gathered before a failed build are dropped here, and no file is opened for them.
  if (result == 0) {
    const OutputWrite written = write_output_file(
        view, names.output, bytes.data(), bytes.size(),
        text_of("Не могу создать файл %s под именем\n\"%s\"\n\nПовторить попытку?", k.message_text, shown_path.c_str()));
    // Giving up after the retry question is logged and ends here, without the numbered error box
    // that a failed write gets below.
    if (written == OutputWrite::given_up) {
      common::log_message("Не могу создать файл %s \"%s\"", k.message_text, shown_path.c_str());
      error_box(view, k.failure_text);
      return false;
    }
    if (written == OutputWrite::failed) result = result_write_short;
  }
  if (result != 0) {
    error_box(view, not_created_text(k, result));
    error_box(view, k.failure_text);
    return false;
  }
  // Printed last, so a form is not made for a key whose file was not written; its outcome does not
  // change the result.
  PrintPublicKeyForm(state, view, record, platform::from_wide(wide_identifier, platform::CodePage::cp1251),
                     carrier_number, names.printout);
  return true;
}

}  // namespace keygen
