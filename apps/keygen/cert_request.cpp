/*
 * Turns the owner part of the key certificate record, the public-key record and the identifier
 * into a signed certificate request in PEM form. BindRequestLibrary must have filled the function
 * table first. BuildCertRequest then cuts the subject texts out of the owner part, converts them
 * to UTF-8 and passes them to the shared request builder with callbacks for the identifier and the
 * signature. The resulting DER is finally encoded as PEM through the same table.
 */
#include "apps/keygen/cert_request.h"

#include <cstring>
#include <new>

#include "asn1/certificate_request/certificate_request.h"
#include "common/dialog_paths.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

constexpr int identifier_field_size = 32;
// Returned in the same int as the library's and the core's codes, so the number alone does not
// tell the caller which of them it came from.
constexpr int result_out_of_memory = 1;

// The subject's fields in the owner part: offset and width.
struct Field {
  std::size_t offset;
  std::size_t width;
};
// These offsets count from the start of the owner part, not of the whole record, and must follow
// the widths written by ca_owner_part.
constexpr Field owner_field{0, 50};
constexpr Field position_field{50, 100};
// 154 is 50 + 100 + 4: the four-character organisation code lies between the position and this
// field and is left out of the subject.
constexpr Field organisation_field{154, 100};

// Goes through wide text, since the two code pages have no direct conversion here.
std::string utf8_of_866(std::string text) {
  return platform::from_wide(platform::to_wide(text, platform::CodePage::cp866), platform::CodePage::utf8);
}

// A field with its trailing blanks removed, in UTF-8.
std::string field_text(const std::vector<std::uint8_t>& owner_part, Field field) {
  // A part too short for the field gives an empty text instead of a read past its end. The
  // organisation, for example, needs at least 254 bytes.
  if (owner_part.size() < field.offset + field.width) return std::string();
  std::string text(owner_part.begin() + static_cast<std::ptrdiff_t>(field.offset),
                   owner_part.begin() + static_cast<std::ptrdiff_t>(field.offset + field.width));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Blanks are stripped before the conversion, while the field is still one byte per character; a
  // field of blanks alone becomes empty.
  return utf8_of_866(text);
}

const std::vector<binding::RequiredRow>& request_rows() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const std::vector<binding::RequiredRow> rows = [] {
    std::vector<binding::RequiredRow> list;
    for (const char* name :
         {"CreatePKCS10CertReq", "FreePKCS10CertReq", "SetPKCS10CertReqVersion", "GetPKCS10CertReqSubject",
          "ClearX509Name", "AddX509NameEntry", "SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters",
          "ConvertTorvexPublicKeyToX509", "EncodeGostR34102001PublicKey", "SetPKCS10CertReqPublicKey",
          "GetPKCS10CertReqAttributes", "ClearRsaAttributes", "EncodeExtensionTorvexKeyIdentifier",
          "CreateX509Extensions", "AddX509ExtensionsExtension", "EncodeX509Extensions", "FreeX509Extensions",
          "AddRsaAttributesAttribute", "AddRsaAttributesAttributeValue", "GetPKCS10CertReqToBeSignedPart",
          "ConvertTorvexSignatureToX509", "SetPKCS10CertReqSignatureAlgorithmOidAndParameters",
          "SetPKCS10CertReqSignature", "EncodePKCS10CertReq", "EncodePem"})
      list.push_back({name, "request", nullptr});
    return list;
  }();
  return rows;
}

// The initialisers are matched to the members of Asn1Calls by position, so a change of order there
// has to be repeated here. EncodePem is not passed on, because build calls it itself.
certificate_request::Asn1Calls request_calls(const operations::Asn1Table& t) {
  return {t.CreatePKCS10CertReq,
          t.FreePKCS10CertReq,
          t.SetPKCS10CertReqVersion,
          t.GetPKCS10CertReqSubject,
          t.ClearX509Name,
          t.AddX509NameEntry,
          t.SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters,
          t.ConvertTorvexPublicKeyToX509,
          t.EncodeGostR34102001PublicKey,
          t.SetPKCS10CertReqPublicKey,
          t.GetPKCS10CertReqAttributes,
          t.ClearRsaAttributes,
          t.EncodeExtensionTorvexKeyIdentifier,
          t.CreateX509Extensions,
          t.AddX509ExtensionsExtension,
          t.EncodeX509Extensions,
          t.FreeX509Extensions,
          t.AddRsaAttributesAttribute,
          t.AddRsaAttributesAttributeValue,
          t.GetPKCS10CertReqToBeSignedPart,
          t.ConvertTorvexSignatureToX509,
          t.SetPKCS10CertReqSignatureAlgorithmOidAndParameters,
          t.SetPKCS10CertReqSignature,
          t.EncodePKCS10CertReq};
}

int build(const binding::CoreTable& core, cr_handle context, cr_handle new_key, const std::uint8_t* record,
          int record_length, const char* identifier_field, const std::vector<std::uint8_t>& owner_part,
          const operations::Asn1Table& asn1, std::vector<std::uint8_t>& pem) {
  const certificate_request::Subject subject{field_text(owner_part, owner_field),
                                             field_text(owner_part, position_field),
                                             field_text(owner_part, organisation_field)};
  // The field may fill all 32 bytes without a terminating zero, so the length is bounded: "AB"
  // followed by zeros gives two characters, a full field gives 32.
  const std::string identifier =
      utf8_of_866(std::string(identifier_field, strnlen(identifier_field, identifier_field_size)));
  certificate_request::KeyCalls key;
  // The callbacks capture locals by reference and are valid only while build runs, which covers
  // the build_request call.
  key.identifier = [&](std::string& out) {
    out = identifier;
    return 0;
  };
  key.sign = [&](const std::uint8_t* bytes, std::uint32_t length, std::uint8_t (&signature)[64]) {
    // Tells the core the capacity of the signature buffer, 64 bytes; the core's code is returned
    // unchanged and reaches the caller through build_request.
    int size = sizeof signature;
    return core.cr_sign_buf(context, new_key, bytes, static_cast<int>(length), signature, &size);
  };
  std::vector<std::uint8_t> der;
  const int result = certificate_request::build_request(request_calls(asn1), record,
                                                        static_cast<std::uint32_t>(record_length), subject, key, der);
  // `pem` is not touched when the request could not be built.
  if (result != 0) return result;
  return certificate_request::query_bytes(
      [&](std::uint8_t* out, std::uint32_t* size) {
        return asn1.EncodePem(der.data(), static_cast<std::uint32_t>(der.size()), "CERTIFICATE REQUEST", out, size);
      },
      pem);
}

}  // namespace

std::wstring RequestLibraryPath(const std::string& core_path) {
  return common::LibraryBesidePath(platform::to_wide(core_path, platform::CodePage::utf8), L"Derkel", L"64.dll");
}

bool BindRequestLibrary(const std::string& core_path, operations::Asn1Table& asn1) {
  // The handle is not released here: the function pointers stored in `asn1` are usable only while
  // the library stays loaded.
  const platform::LibraryHandle module = platform::load_library(RequestLibraryPath(core_path));
  return operations::bind_asn1(module, request_rows(), asn1).ok();
}

int BuildCertRequest(const binding::CoreTable& core, cr_handle context, cr_handle new_key,
                     const std::uint8_t* public_key_record, int record_length, const char* identifier_field,
                     const std::vector<std::uint8_t>& owner_part, const operations::Asn1Table& asn1,
                     std::vector<std::uint8_t>& pem) {
  // The strings and vectors in build can throw when memory runs out; that becomes a code here,
  // while other exceptions pass through.
  try {
    return build(core, context, new_key, public_key_record, record_length, identifier_field, owner_part, asn1, pem);
  } catch (const std::bad_alloc&) {
    return result_out_of_memory;
  }
}

}  // namespace keygen
