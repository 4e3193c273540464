// The ASN.1 and CMS tables bound by name from the built libraries beside
// the test and filled from the linked ones answer alike; an ASN.1 build
// lacking a required name binds nothing and gives that row's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/binding/linked_libraries.h"

namespace {

#if INTPTR_MAX > INT32_MAX
// A process can load only libraries of its own pointer width, so the name is chosen by the width
// this test is built for.
const wchar_t asn1_file[] = L"Derkel64.dll";
const wchar_t cms_file[] = L"Sigmora64.dll";
#else
const wchar_t asn1_file[] = L"Derkel.dll";
const wchar_t cms_file[] = L"Sigmora.dll";
#endif

// Every name of a table as a required row.
std::vector<binding::RequiredRow> every_row(const binding::SlotList& slots) {
  std::vector<binding::RequiredRow> rows;
  // The slot's name doubles as the message, so a failed bind names the function that was not
  // found.
  for (const binding::Slot& slot : slots) rows.push_back({slot.name, "all", slot.name});
  return rows;
}

std::vector<unsigned char> der_of_pem(const operations::Asn1Table& asn1, const std::string& pem) {
  // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
  // large enough. The size goes in as the capacity and comes back as the length used.
  std::vector<unsigned char> der(pem.size());
  std::uint32_t size = static_cast<std::uint32_t>(der.size());
  if (asn1.DecodePem(reinterpret_cast<const std::uint8_t*>(pem.data()), static_cast<std::uint32_t>(pem.size()),
                     der.data(), &size) != 0)
    return {};
  der.resize(size);
  return der;
}

std::string version_of(const operations::CmsTable& cms) {
  char text[256] = {};
  std::uint32_t size = sizeof text;
  return cms.GetVersionInfo(text, &size) == 0 ? std::string(text) : std::string("(failed)");
}

TEST(LibraryTables, BoundByNameAndLinkedAnswerAlike) {
  // The scratch tables only supply the lists of slot names; the tables that get bound are
  // separate.
  operations::Asn1Table asn1_scratch;
  operations::CmsTable cms_scratch;
  operations::Asn1Table asn1;
  operations::CmsTable cms;
  // Every name is required and a failure stops the test here, since the calls below go through the
  // bound pointers.
  ASSERT_TRUE(operations::bind_asn1(binding::load_library_beside(asn1_file),
                                    every_row(operations::asn1_slots(asn1_scratch)), asn1)
                  .ok());
  ASSERT_TRUE(
      operations::bind_cms(binding::load_library_beside(cms_file), every_row(operations::cms_slots(cms_scratch)), cms)
          .ok());

  // The body decodes to five bytes: a SEQUENCE of length 3 holding the INTEGER 5. It is no real
  // certificate, but enough to compare the decoders.
  const std::string pem = "-----BEGIN CERTIFICATE-----\nMAMCAQU=\n-----END CERTIFICATE-----\n";
  const std::vector<unsigned char> der = der_of_pem(asn1, pem);
  EXPECT_EQ(der, (std::vector<unsigned char>{0x30, 0x03, 0x02, 0x01, 0x05}));
  EXPECT_EQ(der_of_pem(operations::linked_asn1(), pem), der);

  const std::string version = version_of(cms);
  // Without this check, two failing calls would both give "(failed)" and count as equal.
  EXPECT_NE(version, "(failed)");
  EXPECT_EQ(version_of(operations::linked_cms()), version);
}

TEST(LibraryTables, AnAsn1BuildLackingARequiredNameBindsNothing) {
  const std::vector<binding::RequiredRow> rows = {
      {"DecodePem", "certificates", "Нет функции DecodePem"},
      {"EncodeX509Extensions", "requests", "Запрос на сертификат недоступен"},
  };
  operations::Asn1Table table;
  const binding::BindOutcome outcome = operations::bind_asn1(
      platform::load_library(std::wstring(VARIANTS_DIR) + L"/asn1_lacking/" + asn1_file), rows, table);
  EXPECT_EQ(outcome.kind, binding::BindOutcome::missing_function);
  // Must stop the test on null, as the next line reads through the pointer.
  ASSERT_NE(outcome.missing, nullptr);
  EXPECT_STREQ(outcome.missing->message, "Запрос на сертификат недоступен");
  // The missing row is the second one, yet DecodePem from the first stays null too: the table is
  // filled completely or left alone.
  EXPECT_EQ(table.DecodePem, nullptr);
}

}  // namespace
