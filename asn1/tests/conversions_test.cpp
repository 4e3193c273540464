// The conversions and descriptions: public keys and signatures between the
// crypto core's forms and X.509, 1251 to UTF-8, certificate and CRL
// descriptions in 1251 (Russian, Ukrainian, Belarusian, Latin-1 and
// typographic characters), the suite's key identifier, the banner.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/conversions/shared_names.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/time/library_time.h"
#include "platform/codepage.h"
#include "testing/test_vectors.h"

using namespace asn1_test;

namespace {

// Checks the conversion and description calls on fixed inputs: key and signature forms, code
// pages, certificate and CRL descriptions, the key identifier, the banner and identity documents.
// Expected values are byte literals, text converted through cp1251, or vectors from a file. Many
// of the calls share a size protocol that the tests walk through in order: a null output asks for
// the size, a short buffer fails and gives the needed size back, and a sufficient one is filled.
// The description helpers make both calls and turn a failure into "error <code>", so one string
// comparison covers either outcome.
std::string cp1251(const std::string& utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

// Neighbouring bytes differ, so a moved or reversed byte shows in the comparison. Values wrap at
// eight bits: counting(64, 0x80) runs from 0x80 to 0xBF.
std::vector<uint8_t> counting(std::size_t n, uint8_t from) {
  std::vector<uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(from + i);
  return out;
}

TEST(KeyConversions, RecordRoundTripAndItsZeros) {
  const std::vector<uint8_t> key = counting(64, 1);
  uint8_t record[256];
  uint32_t size = 0;
  ASSERT_EQ(ConvertX509PublicKeyToTorvex(key.data(), 64, nullptr, &size), 0);
  EXPECT_EQ(size, 256u);
  // One byte short: the call fails and writes 256 back into size, which the next call uses as its
  // capacity without a reset.
  size = 255;
  EXPECT_EQ(ConvertX509PublicKeyToTorvex(key.data(), 64, record, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 256u);
  ASSERT_EQ(ConvertX509PublicKeyToTorvex(key.data(), 64, record, &size), 0);
  std::vector<uint8_t> expected(256, 0);
  // The halves of the key keep their byte order but are set apart: 01 to 20 hex go to offset 0 and
  // 21 to 40 hex to offset 64. Apart from the two bytes at 252 and 253, the rest of the record
  // must be zero, so unfilled padding would show here.
  std::memcpy(expected.data(), key.data(), 32);
  std::memcpy(expected.data() + 64, key.data() + 32, 32);
  expected[252] = 0x76;
  expected[253] = 0x35;
  EXPECT_EQ(hex(record, 256), hex(expected));

  uint8_t back[64];
  size = 10;
  EXPECT_EQ(ConvertTorvexPublicKeyToX509(record, 256, back, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 64u);
  ASSERT_EQ(ConvertTorvexPublicKeyToX509(record, 256, back, &size), 0);
  EXPECT_EQ(hex(back, 64), hex(key));
}

TEST(KeyConversions, SignatureReversedAndBackAgain) {
  const std::vector<uint8_t> signature = counting(64, 0x80);
  uint8_t once[64], twice[64];
  uint32_t size = 64;
  // All 64 bytes are reversed as one run, not half by half: the input goes from 0x80 to 0xBF, so
  // the output starts with 0xBF and ends with 0x80. A second reversal restores the input.
  ASSERT_EQ(ConvertTorvexSignatureToX509(signature.data(), 64, once, &size), 0);
  EXPECT_EQ(once[0], 0xBF);
  EXPECT_EQ(once[63], 0x80);
  ASSERT_EQ(ConvertX509SignatureToTorvex(once, 64, twice, &size), 0);
  EXPECT_EQ(hex(twice, 64), hex(signature));
}

TEST(KeyConversions, WrongLengthsAndMissingPointersGive32) {
  const std::vector<uint8_t> bytes(300, 7);
  uint8_t out[300];
  uint32_t size = sizeof out;
  // The lengths are zero, the neighbours of 64, and 256, which is the size of the core's key
  // record: a record passed to the wrong direction is refused by its length. The second loop does
  // the same around 256, with 64 as the other form.
  for (uint32_t length : {0u, 63u, 65u, 256u}) {
    EXPECT_EQ(ConvertX509PublicKeyToTorvex(bytes.data(), length, out, &size), ASN1_ERR_PARAM) << length;
    EXPECT_EQ(ConvertX509SignatureToTorvex(bytes.data(), length, out, &size), ASN1_ERR_PARAM) << length;
    EXPECT_EQ(ConvertTorvexSignatureToX509(bytes.data(), length, out, &size), ASN1_ERR_PARAM) << length;
  }
  for (uint32_t length : {0u, 64u, 255u, 257u})
    EXPECT_EQ(ConvertTorvexPublicKeyToX509(bytes.data(), length, out, &size), ASN1_ERR_PARAM) << length;
  EXPECT_EQ(ConvertX509PublicKeyToTorvex(nullptr, 64, out, &size), ASN1_ERR_PARAM);
  EXPECT_EQ(ConvertTorvexSignatureToX509(bytes.data(), 64, out, nullptr), ASN1_ERR_PARAM);
}

TEST(KeyConversions, ArraysCompare) {
  const uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 3}, c[] = {1, 2, 4};
  // Two null arrays are equal even with sizes 0 and 5, while null against a real array is
  // different. With both sizes 0 the differing contents of a and c do not count, and sizes 3 and 2
  // differ although the shared bytes agree.
  EXPECT_EQ(IsArrayEquals(nullptr, 0, nullptr, 5), 0);
  EXPECT_EQ(IsArrayEquals(a, 3, b, 3), 0);
  EXPECT_EQ(IsArrayEquals(a, 0, c, 0), 0);
  EXPECT_EQ(IsArrayEquals(a, 3, c, 3), ASN1_ERR_DIFFERENT);
  EXPECT_EQ(IsArrayEquals(a, 3, b, 2), ASN1_ERR_DIFFERENT);
  EXPECT_EQ(IsArrayEquals(a, 3, nullptr, 3), ASN1_ERR_DIFFERENT);
}

TEST(AnsiToUtf8, ConvertsBySizeQuery) {
  // The call takes 1251 bytes, so the UTF-8 literal is converted first. A Cyrillic letter is one
  // byte there and two in UTF-8, which is why the needed size is larger than the input. That size
  // has no terminating zero in it.
  const std::string text = cp1251("Платёжное поручение № 17");
  int size = 0;
  ASSERT_EQ(ConvertAnsiToUTF8(text.c_str(), nullptr, &size), 0);
  const std::string expected = "Платёжное поручение № 17";
  EXPECT_EQ(size, static_cast<int>(expected.size()));
  std::vector<uint8_t> out(static_cast<std::size_t>(size));
  // With one byte too few the call fails and puts the full size back, so the third call can go on
  // with the same variable.
  size -= 1;
  EXPECT_EQ(ConvertAnsiToUTF8(text.c_str(), out.data(), &size), ASN1_ERR_BUFFER);
  ASSERT_EQ(ConvertAnsiToUTF8(text.c_str(), out.data(), &size), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

TEST(AnsiToUtf8, EmptyTextGivesSizeZeroAndAnUnassignedByte310) {
  uint8_t out[8];
  int size = 8;
  // Empty text succeeds with size 0, with a buffer or without one, whatever size held on entry (8
  // here, 77 below).
  EXPECT_EQ(ConvertAnsiToUTF8("", out, &size), 0);
  EXPECT_EQ(size, 0);
  size = 77;
  EXPECT_EQ(ConvertAnsiToUTF8("", nullptr, &size), 0);
  EXPECT_EQ(size, 0);
  size = 8;
  // Windows-1251 assigns no character to 0x98, so there is nothing to convert it to, and the call
  // fails instead of putting in a substitute.
  EXPECT_EQ(ConvertAnsiToUTF8("a\x98", out, &size), ASN1_ERR_CODEPAGE);
  EXPECT_EQ(ConvertAnsiToUTF8(nullptr, out, &size), ASN1_ERR_PARAM);
}

// A certificate holding only a serial number and a subject: what the
// description reads.
class Described {
 public:
  // The serial is given as raw bytes, since the description decides by them whether to show it.
  // The certificate goes into its handle at once; the name stays a plain pointer that the
  // destructor frees.
  explicit Described(const std::vector<uint8_t>& serial) {
    Certificate* c = nullptr;
    EXPECT_EQ(CreateCertificate(&c), 0);
    certificate_.reset(c);
    EXPECT_EQ(SetCertificateSerialNumber(c, serial.data(), static_cast<uint32_t>(serial.size())), 0);
    EXPECT_EQ(CreateX509Name(&subject_), 0);
  }
  // The object still owns the name after it was set as the subject, so it is freed here; the
  // certificate follows when its handle is destroyed.
  ~Described() { FreeX509Name(subject_); }
  // An entry in an RDN of its own.
  Described& entry(const std::vector<uint8_t>& type, const std::string& bytes, int string_type) {
    EXPECT_EQ(AddX509NameEntry(subject_, reinterpret_cast<const uint8_t*>(bytes.data()),
                               static_cast<uint32_t>(bytes.size()), string_type, type.data(), 1),
              0);
    // The subject is set again after each entry, so the certificate can be described at any point
    // of a chain of calls and holds all the entries added so far.
    EXPECT_EQ(SetCertificateSubject(certificate_.get(), subject_), 0);
    return *this;
  }
  // 12 is the universal tag of UTF8String; other tests pass 19 for PrintableString and 30 for
  // BMPString.
  Described& name(const std::string& utf8) { return entry(kCommonName, utf8, 12); }
  Certificate* get() { return certificate_.get(); }

 private:
  CertificateHandle certificate_;
  X509Name* subject_ = nullptr;
};

// Asks for the size, then reads the text. The first size counts the terminating zero and the
// second does not, so out[size] is that zero and still inside the vector: "123, Name" gives 10,
// then 9. A failure of either call becomes "error <code>", and the bare code goes to `result` when
// a pointer is given.
std::string description(Certificate* c, int* result = nullptr) {
  uint32_t size = 0;
  int code = GetCertificateCN(c, nullptr, &size);
  std::string text;
  if (code == 0) {
    std::vector<char> out(size);
    code = GetCertificateCN(c, out.data(), &size);
    if (code == 0) {
      EXPECT_EQ(out[size], '\0');
      text.assign(out.data(), size);
    }
  }
  if (result != nullptr) *result = code;
  return code == 0 ? text : "error " + std::to_string(code);
}

TEST(CertificateDescription, PrintableSerialThenTheNameIn1251) {
  // The bytes 31 32 33 are the digits "123". As all of them are printable, they come first,
  // followed by a comma and a space; the bytes 01 02 below are not, so the name stands alone.
  Described printable({0x31, 0x32, 0x33});
  printable.name("Иванов Иван Иванович");
  EXPECT_EQ(description(printable.get()), "123, " + cp1251("Иванов Иван Иванович"));
  Described binary({0x01, 0x02});
  binary.name("Иванов Иван Иванович");
  EXPECT_EQ(description(binary.get()), cp1251("Иванов Иван Иванович"));
  // The printable range ends at 'z': '{' makes the serial unprintable.
  Described brace({0x7A, 0x7B});
  brace.name("A");
  EXPECT_EQ(description(brace.get()), "A");
  // Space (0x20) and 'z' (0x7A) are both still printable, so the serial is shown, leading space
  // included.
  Described z({0x20, 0x7A});
  z.name("A");
  EXPECT_EQ(description(z.get()), " z, A");
}

TEST(CertificateDescription, EveryLetterThrough1251AndWhatItLacksAsQuestionMarks) {
  struct Case {
    const char* utf8;
    std::string expected;
  };
  // The serial 01 is unprintable, so the description is the name alone. A character that 1251
  // lacks gives one '?', also when it takes two UTF-16 units, as the emoji does. The byte C3
  // before a space is not valid UTF-8 and becomes one '?' too, without swallowing the space.
  const Case cases[] = {
      {"Ёлка ёжик", cp1251("Ёлка ёжик")},
      {"Іван Їжак, Євген Ґудзь", "\xB2\xE2\xE0\xED \xAF\xE6\xE0\xEA, \xAA\xE2\xE3\xE5\xED \xA5\xF3\xE4\xE7\xFC"},
      {"ўсё і ў", "\xA2\xF1\xB8 \xB3 \xA2"},
      {"№ 5 «Дом»", "\xB9 5 \xAB\xC4\xEE\xEC\xBB"},
      {"Café Zürich", "Caf? Z?rich"},
      {"a😀b", "a?b"},
      {"bad \xC3 byte", "bad ? byte"},
  };
  for (const Case& c : cases) {
    Described d({0x01});
    d.name(c.utf8);
    // The pointer and the size come from two separate calls; both temporary strings live until hex
    // has read the bytes. Hex keeps a failure readable where the text is not UTF-8.
    EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(description(d.get()).data()), description(d.get()).size()),
              hex(reinterpret_cast<const uint8_t*>(c.expected.data()), c.expected.size()))
        << c.utf8;
  }
}

TEST(CertificateDescription, FirstCommonNameOfEachRdnOtherTypesAndBmp) {
  Described d({0x01});
  // The organization is passed over, and the common names of the two other RDNs are joined with
  // nothing between them, although one is a UTF8String and the other a PrintableString.
  d.entry(kOrganization, "Bank", 19).name("Alpha").entry(kCommonName, "Beta", 19);
  EXPECT_EQ(description(d.get()), "AlphaBeta");
  // BMPString: big-endian UTF-16 through the ANSI code page.
  Described bmp({0x01});
  // The length 8 is given because the literal contains zero bytes, which would end an ordinary C
  // string. The pairs 04 10, 04 11, 00 20 and 00 7A are the four characters of the wide literal
  // below.
  const std::string utf16 = std::string("\x04\x10\x04\x11\x00 \x00z", 8);
  bmp.entry(kCommonName, utf16, 30);
  // This value goes through the system's ANSI code page, not through 1251, so the expected text is
  // made with wide_to_ansi and holds on a system with another code page.
  EXPECT_EQ(description(bmp.get()), platform::wide_to_ansi(L"\x0410\x0411 z"));
}

TEST(CertificateDescription, CutAt1023CharactersAndLongValues338) {
  // Each letter is two bytes in UTF-8 and one in 1251, so a name is 1000 bytes going in, under the
  // limit of 1024 tested below, and 500 coming out. With "1, " in front, three names would make
  // 1503 characters; the cut at 1023 leaves 1020 letters.
  const std::string cyrillic_500 = [] {
    std::string s;
    for (int i = 0; i < 500; ++i) s += "Ж";
    return s;
  }();
  Described d({0x31});
  d.name(cyrillic_500).name(cyrillic_500).name(cyrillic_500);
  const std::string text = description(d.get());
  ASSERT_EQ(text.size(), 1023u);
  EXPECT_EQ(text.substr(0, 3), "1, ");
  EXPECT_EQ(text.find_first_not_of('\xC6', 3), std::string::npos);

  Described too_long({0x01});
  // The limit applies to a single value: 1025 bytes give error 338, while 1024 are read and then
  // cut to 1023 characters like any long description.
  too_long.name(std::string(1025, 'x'));
  EXPECT_EQ(description(too_long.get()), "error 338");
  Described just({0x01});
  just.name(std::string(1024, 'x'));
  EXPECT_EQ(description(just.get()).size(), 1023u);
}

TEST(CertificateDescription, SizeQueryCountsTheNul) {
  Described d({0x31, 0x32, 0x33});
  d.name("Name");
  uint32_t size = 0;
  ASSERT_EQ(GetCertificateCN(d.get(), nullptr, &size), 0);
  // "123, Name" has 9 characters, and the zero makes 10. A capacity of 9 would hold the text but
  // not its end, so it is refused; after success size is 9, the length alone.
  EXPECT_EQ(size, 10u);
  char out[10];
  size = 9;
  EXPECT_EQ(GetCertificateCN(d.get(), out, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 10u);
  ASSERT_EQ(GetCertificateCN(d.get(), out, &size), 0);
  EXPECT_EQ(size, 9u);
  EXPECT_STREQ(out, "123, Name");
  EXPECT_EQ(GetCertificateCN(nullptr, out, &size), ASN1_ERR_PARAM);
}

// Builds a CRL with the fields the description reads. The flags leave out nextUpdate or the
// version, each of which makes the description fail.
CrlHandle described_crl(bool next_update, bool versioned) {
  X509Crl* raw = nullptr;
  EXPECT_EQ(CreateX509Crl(&raw), 0);
  CrlHandle crl(raw);
  if (versioned) {
    EXPECT_EQ(SetX509CrlVersion(raw, 1), 0);
  }
  const LibraryTime this_update = {2024, 3, 5, 10, 20, 30}, next = {2024, 4, 6, 1, 2, 3};
  EXPECT_EQ(SetX509CrlThisUpdate(raw, &this_update), 0);
  if (next_update) {
    EXPECT_EQ(SetX509CrlNextUpdate(raw, &next), 0);
  }
  X509Name* issuer = nullptr;
  EXPECT_EQ(CreateX509Name(&issuer), 0);
  // The country entry stands before the common name and is missing from the expected description,
  // which shows that the issuer part takes the common name alone.
  const std::string country = "RU", name = "Тестовый УЦ";
  EXPECT_EQ(
      AddX509NameEntry(issuer, reinterpret_cast<const uint8_t*>(country.data()), 2, 19, prefixed("2.5.4.6").data(), 1),
      0);
  EXPECT_EQ(AddX509NameEntry(issuer, reinterpret_cast<const uint8_t*>(name.data()), static_cast<uint32_t>(name.size()),
                             12, kCommonName.data(), 1),
            0);
  EXPECT_EQ(SetX509CrlIssuer(raw, issuer), 0);
  // The name is freed while the CRL goes on being read, so the CRL does not depend on this object.
  FreeX509Name(issuer);
  return crl;
}

std::string crl_description(X509Crl* crl) {
  uint32_t size = 0;
  int code = GetCrlCN(crl, nullptr, &size);
  if (code != 0) return "error " + std::to_string(code);
  std::vector<char> out(size);
  code = GetCrlCN(crl, out.data(), &size);
  return code == 0 ? std::string(out.data(), size) : "error " + std::to_string(code);
}

TEST(CrlDescription, ExactBytesIn1251) {
  CrlHandle crl = described_crl(true, true);
  // The bytes are written out instead of being converted by cp1251, so an error in the code page
  // functions cannot hide here. Dates appear as day, month, year: {2024, 3, 5, 10, 20, 30} becomes
  // 05.03.2024 10:20:30 GMT.
  const std::string expected =
      "\xC2\xE5\xF0\xF1\xE8\xFF=1, \xC4\xE5\xE9\xF1\xF2\xE2\xE8\xF2\xE5\xEB\xE5\xED \xF1 05.03.2024 10:20:30 GMT, "
      "\xEF\xEE 06.04.2024 01:02:03 GMT, \xCF\xEE\xF1\xF2\xE0\xE2\xF9\xE8\xEA: "
      "\xD2\xE5\xF1\xF2\xEE\xE2\xFB\xE9 \xD3\xD6";
  EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(crl_description(crl.get()).data()), expected.size()),
            hex(reinterpret_cast<const uint8_t*>(expected.data()), expected.size()));
  EXPECT_EQ(crl_description(crl.get()), expected);
}

TEST(CrlDescription, WithoutNextUpdateOrVersion311) {
  EXPECT_EQ(crl_description(described_crl(false, true).get()), "error 311");
  EXPECT_EQ(crl_description(described_crl(true, false).get()), "error 311");
}

TEST(KeyIdentifierText, ReadBackIn1251WithItsNul) {
  CertificateHandle c = decode_certificate(read_file(std::string(ZARN_TEST_DATA_DIR) + "/gost_pki/user_A.der"));
  ASSERT_NE(c, nullptr);
  char out[64];
  uint32_t size = sizeof out;
  EXPECT_EQ(GetTorvexIdentifierFromCertificate(c.get(), out, &size), ASN1_ERR_NOT_FOUND);
  const std::string id = cp1251("Ключ-Їжак-01");
  ASSERT_EQ(SetCertificateTorvexKeyIdentifier(c.get(), id.c_str()), 0);
  // The needed size is counted on the UTF-8 form although the text comes out in 1251. The
  // identifier has 8 Cyrillic letters and 4 ASCII characters: 20 bytes in UTF-8, so 21 are asked
  // for, against 12 in 1251.
  const std::size_t utf8_length = std::string("Ключ-Їжак-01").size();
  size = 0;
  ASSERT_EQ(GetTorvexIdentifierFromCertificate(c.get(), nullptr, &size), 0);
  EXPECT_EQ(size, utf8_length + 1);
  // A capacity of 20 would hold the 13 bytes that are written in the end, yet it is refused: the
  // check is made on the UTF-8 size. After success size is 12, the length in 1251 without the
  // zero.
  size = static_cast<uint32_t>(utf8_length);
  EXPECT_EQ(GetTorvexIdentifierFromCertificate(c.get(), out, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, utf8_length + 1);
  ASSERT_EQ(GetTorvexIdentifierFromCertificate(c.get(), out, &size), 0);
  EXPECT_EQ(size, id.size());
  EXPECT_EQ(std::string(out), id);
}

TEST(VersionInfo, BannerBySizeWithItsNul) {
  // The bracketed word follows the pointer size of the build, so the test holds for 32-bit and
  // 64-bit alike.
  const std::string banner =
      sizeof(void*) == 8 ? "DERKEL v1.0 (64bit) 15/05/2013 R.57 zarn" : "DERKEL v1.0 (32bit) 15/05/2013 R.57 zarn";
  char out[100];
  uint32_t size = 10;
  EXPECT_EQ(GetVersionInfo(out, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, banner.size() + 1);
  // A capacity equal to the text's length leaves no room for the zero and must fail; on success
  // the same variable holds the length without it.
  size = static_cast<uint32_t>(banner.size());
  EXPECT_EQ(GetVersionInfo(out, &size), ASN1_ERR_BUFFER);
  size = sizeof out;
  ASSERT_EQ(GetVersionInfo(out, &size), 0);
  EXPECT_EQ(size, banner.size());
  EXPECT_EQ(std::string(out), banner);
  EXPECT_EQ(GetVersionInfo(nullptr, &size), ASN1_ERR_PARAM);
  EXPECT_EQ(GetVersionInfo(out, nullptr), ASN1_ERR_PARAM);
}

}  // namespace

namespace {

// The identity document against the bytes of the independent model
// (scripts/gen_identity_document_vectors.py): written the same, read back
// member by member.
TEST(IdentityDocument, MatchesTheModelBothWays) {
  const std::vector<test_vector> cases = read_test_vectors("identity_documents.txt");
  ASSERT_EQ(cases.size(), 5u);
  for (const test_vector& v : cases) {
    const std::vector<uint8_t> first = v.bytes("First");
    const std::vector<uint8_t> second = v.has("Second") ? v.bytes("Second") : std::vector<uint8_t>();
    const std::vector<uint8_t> third = v.has("Third") ? v.bytes("Third") : std::vector<uint8_t>();
    // A null pointer says that a member is absent, while an empty member needs a real pointer with
    // size 0. As data() of an empty vector may be null, this byte lends its address to keep the
    // two cases apart.
    static const uint8_t empty = 0;
    auto text = [&](const char* name, const std::vector<uint8_t>& b) {
      return v.has(name) ? (b.empty() ? &empty : b.data()) : nullptr;
    };
    uint32_t size = 0;
    ASSERT_EQ(EncodeIdentityDoc(first.empty() ? &empty : first.data(), static_cast<uint32_t>(first.size()),
                                text("Second", second), static_cast<uint32_t>(second.size()), text("Third", third),
                                static_cast<uint32_t>(third.size()), nullptr, &size),
              0)
        << v.line;
    std::vector<uint8_t> out(size);
    ASSERT_EQ(EncodeIdentityDoc(first.empty() ? &empty : first.data(), static_cast<uint32_t>(first.size()),
                                text("Second", second), static_cast<uint32_t>(second.size()), text("Third", third),
                                static_cast<uint32_t>(third.size()), out.data(), &size),
              0);
    EXPECT_EQ(hex(out), hex(v.bytes("Document"))) << v.line;

    const std::vector<uint8_t> document = v.bytes("Document");
    // Each size carries the capacity in and the length out. An absent member reads back with size
    // 0, which matches the empty vector made for it above.
    std::vector<uint8_t> got1(400), got2(400), got3(400);
    uint32_t size1 = 400, size2 = 400, size3 = 400;
    ASSERT_EQ(DecodeIdentityDoc(document.data(), static_cast<uint32_t>(document.size()), got1.data(), &size1,
                                got2.data(), &size2, got3.data(), &size3),
              0)
        << v.line;
    EXPECT_EQ(hex(got1.data(), size1), hex(first)) << v.line;
    EXPECT_EQ(hex(got2.data(), size2), hex(second)) << v.line;
    EXPECT_EQ(hex(got3.data(), size3), hex(third)) << v.line;
  }
}

TEST(IdentityDocument, SizeQueriesAndFailures) {
  // 30 0B is a sequence of 11 bytes: 0C 03 41 42 43 is the first member, with 3 bytes, and 01 04
  // 57 58 59 5A the third, with 4. The second is left out, so its size must go from 7 to 0 and not
  // stay as it was.
  const std::vector<uint8_t> document = bytes("30 0B 0C 03 41 42 43 01 04 57 58 59 5A");
  uint32_t size1 = 0, size2 = 7, size3 = 0;
  ASSERT_EQ(DecodeIdentityDoc(document.data(), 13, nullptr, &size1, nullptr, &size2, nullptr, &size3), 0);
  EXPECT_EQ(size1, 3u);
  EXPECT_EQ(size2, 0u);
  EXPECT_EQ(size3, 4u);
  // The last failure of the three: the third member's short buffer.
  uint8_t a[8], c[2];
  size1 = 8;
  size3 = 2;
  // The first member is still read and its size set to 3 although the third has room for 2 of its
  // 4 bytes. Null for both the buffer and the size leaves the second member out of the request.
  EXPECT_EQ(DecodeIdentityDoc(document.data(), 13, a, &size1, nullptr, nullptr, c, &size3), ASN1_ERR_BUFFER);
  EXPECT_EQ(size1, 3u);
  EXPECT_EQ(size3, 4u);
  // A buffer without its size pointer is an error, unlike the pairs that are null altogether.
  EXPECT_EQ(DecodeIdentityDoc(document.data(), 13, a, nullptr, nullptr, nullptr, nullptr, nullptr), ASN1_ERR_PARAM);
  // A context-specific [0] is not the universal identifier 0x00: it is left
  // unread, and the first member must be there.
  const std::vector<uint8_t> context = bytes("30 07 0C 01 41 80 02 42 43");
  size1 = 8;
  size2 = 8;
  uint8_t b[8];
  EXPECT_EQ(DecodeIdentityDoc(context.data(), 9, a, &size1, b, &size2, nullptr, nullptr), 0);
  EXPECT_EQ(size2, 0u);
  // The sequence holds a single empty element with identifier 00 and no first member, so decoding
  // fails.
  EXPECT_EQ(DecodeIdentityDoc(bytes("30 02 00 00").data(), 4, a, &size1, nullptr, nullptr, nullptr, nullptr),
            ASN1_ERR_DECODE);
  uint32_t size = 0;
  // The first member is mandatory in encoding too: a null pointer for it is refused even though
  // the second is given.
  EXPECT_EQ(EncodeIdentityDoc(nullptr, 0, a, 1, nullptr, 0, nullptr, &size), ASN1_ERR_PARAM);
}

}  // namespace
