// Base64, PEM and SHA-1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"

using namespace asn1_test;

namespace {

// Bytes that step by 7 from 3 and wrap at 256: 03, 0A, 11 and so on. As 7 is odd, a value comes
// back only after 256 bytes, so dropped, doubled or swapped bytes show up in a comparison.
std::vector<uint8_t> counting(std::size_t n) {
  std::vector<uint8_t> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  return data;
}

// Asks for the size with a null buffer, then encodes into a string of just that size; the count
// written must agree. The checks are EXPECTs because an ASSERT returns without a value, which a
// function returning a string cannot do.
std::string base64_of(const std::vector<uint8_t>& data) {
  uint32_t size = 0;
  EXPECT_EQ(EncodeToBase64(data.data(), static_cast<uint32_t>(data.size()), nullptr, &size), 0);
  std::string text(size, '\0');
  EXPECT_EQ(EncodeToBase64(data.data(), static_cast<uint32_t>(data.size()), reinterpret_cast<uint8_t*>(&text[0]),
                           &size),
            0);
  EXPECT_EQ(size, text.size());
  return text;
}

// The size query goes to the caller through queried, which must not be null, and the text is cut
// to the count the second call writes, so that a test can compare the two.
std::string pem_of(const std::vector<uint8_t>& data, const char* label, uint32_t* queried) {
  EXPECT_EQ(EncodePem(data.data(), static_cast<uint32_t>(data.size()), label, nullptr, queried), 0);
  std::string text(*queried, '\0');
  uint32_t size = *queried;
  EXPECT_EQ(EncodePem(data.data(), static_cast<uint32_t>(data.size()), label, reinterpret_cast<uint8_t*>(&text[0]),
                      &size),
            0);
  text.resize(size);
  return text;
}

// DecodePem's answer and bytes, or its error.
std::string pem_decoded(const std::string& text) {
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  uint32_t size = 0;
  int result = DecodePem(in, static_cast<uint32_t>(text.size()), nullptr, &size);
  if (result != 0) return "error " + std::to_string(result);
  std::vector<uint8_t> out(size);
  // size is the capacity going in and the byte count coming out, so the queried value is kept for
  // the check after the call.
  const uint32_t queried = size;
  result = DecodePem(in, static_cast<uint32_t>(text.size()), out.data(), &size);
  if (result != 0) return "error " + std::to_string(result);
  EXPECT_EQ(size, queried);
  return hex(out.data(), size);
}

TEST(Asn1Base64, Rfc4648AndLineBreaks) {
  const struct {
    const char* data;
    const char* text;
  } rfc4648[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : rfc4648) {
    SCOPED_TRACE(c.data);
    const std::vector<uint8_t> data(c.data, c.data + std::strlen(c.data));
    EXPECT_EQ(base64_of(data), c.text);
    // Encoding nothing gives an empty text, but the decoder refuses an empty text, so this pair
    // has no way back.
    if (data.empty()) continue;
    std::vector<uint8_t> back(8);
    // Capacity going in, decoded count coming out: 8 is more than the longest entry, 6 bytes, and
    // resize then drops the rest.
    uint32_t size = static_cast<uint32_t>(back.size());
    ASSERT_EQ(DecodeFromBase64(reinterpret_cast<const uint8_t*>(c.text), static_cast<uint32_t>(std::strlen(c.text)),
                               back.data(), &size),
              0);
    back.resize(size);
    EXPECT_EQ(back, data);
  }
  // 48 bytes fill one line; one more starts the next after CR LF.
  EXPECT_EQ(base64_of(counting(48)).size(), 64u);
  const std::string text49 = base64_of(counting(49));
  // 49 bytes make 17 groups, which is 68 characters, and one CR LF: 70.
  EXPECT_EQ(text49.size(), 70u);
  EXPECT_EQ(text49.substr(64, 2), "\r\n");
  // Two full lines of 64 and one CR LF between them; none follows the last line.
  EXPECT_EQ(base64_of(counting(96)).size(), 130u);
  // Starts at a value other than 0, so that the check below proves the call wrote it.
  uint32_t size = 99;
  EXPECT_EQ(EncodeToBase64(nullptr, 0, nullptr, &size), 0);
  EXPECT_EQ(size, 0u);

  // Lengths on both sides of the 48-byte line and of its double, where a break appears, with all
  // three remainders modulo 3, which decide the padding.
  for (std::size_t n : {1u, 47u, 48u, 49u, 95u, 96u, 97u, 1000u}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> data = counting(n);
    const std::string text = base64_of(data);
    uint32_t decoded_size = 0;
    ASSERT_EQ(DecodeFromBase64(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                               nullptr, &decoded_size),
              0);
    EXPECT_EQ(decoded_size, n);
    std::vector<uint8_t> back(decoded_size);
    ASSERT_EQ(DecodeFromBase64(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                               back.data(), &decoded_size),
              0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(pem_decoded(text), hex(data));  // bare Base64 through DecodePem too
  }
}

TEST(Asn1Base64, TextOffTheWrittenLayoutIsRefused) {
  const std::string line(64, 'Q');
  // Texts too short, with padding missing, misplaced or in excess, with a character outside the
  // alphabet, or with a length that four does not divide.
  const char* refused[] = {"", "QQ", "QUJ", "QUJD=", "Q=JD", "QU=D", "QUJ*", "QUJDQ", "=QUJ"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    // Room enough for each of these texts, so the refusal cannot come from the buffer.
    uint32_t size = 100;
    uint8_t out[100];
    EXPECT_EQ(DecodeFromBase64(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text)), out,
                               &size),
              ASN1_ERR_NO_TEXT);
  }
  // In order: 68 characters without a break; a last group of two; X and Y where CR LF belongs; a
  // break after the last line; and padding at index 60, in a line that is not the last.
  for (const std::string& text : {line + "QUJD", line + "\r\nQU", line + "XYQUJD", line + "\r\n" + line + "\r\n",
                                  line.substr(0, 60) + "=" + line.substr(61) + "\r\nQUJD"}) {
    SCOPED_TRACE(text);
    uint32_t size = 0;
    EXPECT_EQ(DecodeFromBase64(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                               nullptr, &size),
              ASN1_ERR_NO_TEXT);
  }
  // Bit 7 set reads as the same character.
  const uint8_t high[] = {'Q' | 0x80, 'U', 'J' | 0x80, 'D'};
  uint8_t out[3];
  uint32_t size = sizeof out;
  ASSERT_EQ(DecodeFromBase64(high, 4, out, &size), 0);
  EXPECT_EQ(hex(out, size), "414243");
}

TEST(Asn1Pem, SizesAndRoundTrip) {
  const struct {
    std::size_t n;
    uint32_t size;
  } sizes[] = {{1, 62}, {48, 122}, {49, 128}, {3, 62}, {4, 66}, {96, 188}, {97, 194}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.n);
    const std::vector<uint8_t> data = counting(c.n);
    uint32_t queried = 0;
    const std::string text = pem_of(data, "CERTIFICATE", &queried);
    // The frame for this label takes 58 characters: 29 for the BEGIN line, and 29 for the END line
    // with the CR LF before it. For 49 bytes that makes 58 + 70 = 128.
    EXPECT_EQ(queried, c.size);
    EXPECT_EQ(text.size(), c.size);  // the query equals what is written
    EXPECT_EQ(text.substr(0, 29), "-----BEGIN CERTIFICATE-----\r\n");
    EXPECT_EQ(text.substr(text.size() - 29), "\r\n-----END CERTIFICATE-----\r\n");
    EXPECT_EQ(pem_decoded(text), hex(data));
  }
  uint32_t size = 0;
  const uint8_t byte = 0;
  // Zero bytes are refused here, while EncodeToBase64 turns them into an empty text. A missing
  // label is refused in the size query already.
  EXPECT_EQ(EncodePem(&byte, 0, "X", nullptr, &size), ASN1_ERR_PARAM);
  EXPECT_EQ(EncodePem(&byte, 1, nullptr, nullptr, &size), ASN1_ERR_PARAM);
  uint8_t small[10];
  size = sizeof small;
  EXPECT_EQ(EncodePem(&byte, 1, "X", small, &size), ASN1_ERR_BUFFER);
  // The needed size comes with the refusal: 38 characters of frame for the one-letter label and 4
  // of Base64.
  EXPECT_EQ(size, 42u);
}

TEST(Asn1Pem, TextsOver4GiBAreRefused) {
  // Only the size is computed: the bytes are never read.
  const uint8_t byte = 0;
  uint32_t size = 0;
  // 3937053356 characters and 123032916 for the breaks make 4060086272, which still fits 32 bits.
  EXPECT_EQ(EncodeToBase64(&byte, 0xB0000000u, nullptr, &size), 0);
  EXPECT_EQ(EncodeToBase64(&byte, 0xFFFFFFFFu, nullptr, &size), ASN1_ERR_PARAM);
  // The characters alone, 4272597676, would fit 32 bits; the line breaks take the sum past
  // 4294967295.
  EXPECT_EQ(EncodePem(&byte, 0xBF000000u, "CERTIFICATE", nullptr, &size), ASN1_ERR_PARAM);
  EXPECT_EQ(EncodePem(&byte, 0xB0000000u, "CERTIFICATE", nullptr, &size), 0);
  // 62 is the frame of 58 and the first group of 4, and (n - 1) / 3 counts the groups after it.
  // Adding 3 gives the character count less one, which divided by 64 is the number of breaks. The
  // sum is 4060086330, and no step of it overflows 32 bits.
  EXPECT_EQ(size, 40u + 22u + 4u * ((0xB0000000u - 1) / 3) + 2u * ((4u * ((0xB0000000u - 1) / 3) + 3) / 64));
}

// Marker lines may end in a bare LF and hold extra spaces, other text may stand before BEGIN, and
// spaces or line breaks may fall between groups, but a tab may not. Text without markers decodes
// too. Five dashes and END stop the body, while a sixth dash makes it fail.
TEST(Asn1Pem, DecodeCases) {
  struct Case {
    const char* text;
    const char* result;  // hex, or "error 319"
  } cases[] = {
      {"-----BEGIN X-----\r\nQUJD\r\n-----END X-----\r\n", "414243"},
      {"-----BEGIN X-----\nQUJD\nRA==\n-----END X-----\n", "41424344"},
      {"----- BEGIN X -----\r\n  \r\nQUJDRA==\r\n----- END X -----", "41424344"},
      {"junk before\r\n-----BEGIN CERTIFICATE-----\r\nQUJD RA==\r\n-----END CERTIFICATE-----", "41424344"},
      {"QUJDRA==", "41424344"},
      {"QUJD\r\nRA==\r\n", "41424344"},
      {"-----BEGIN X-----\r\n", "error 319"},                     // only a BEGIN line
      {"-----BEGIN X-----\r\n-----END X-----\r\n", "error 319"},
      {"-----BEGIN X-----QUJD", "error 319"},                     // no line feed: decoded from the start
      {"\x30\x82\x01\x0A\x02\x01", "error 319"},                  // DER
      {"QUJ", "error 319"},
      {"QUJDR\r\n-----END X-----", "error 319"},                  // a group cut short by the marker
      {"QUJDRA", "error 319"},                                    // cut short by the end
      {"QUJDRA==QUJD", "error 319"},                              // padding before the last group
      {"QUJDR===", "error 319"},
      {"QU=D", "error 319"},
      {"QUJD\tRA==", "error 319"},
      {"QUJD-----ENDX", "414243"},
      {"QUJD------END", "error 319"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text converts to a string up to its first NUL, so a case cannot hold a zero byte.
    EXPECT_EQ(pem_decoded(c.text), c.result);
  }
}

TEST(Asn1Pem, DecodesInPlaceAndLeavesOtherBytesAlone) {
  const std::vector<uint8_t> data = counting(200);
  uint32_t queried = 0;
  std::string text = pem_of(data, "CMS", &queried);
  std::vector<uint8_t> buffer(text.begin(), text.end());
  uint32_t size = static_cast<uint32_t>(buffer.size());
  // One buffer is both input and output. The length is passed by value, so the call is free to
  // overwrite size, which holds the capacity going in.
  ASSERT_EQ(DecodePem(buffer.data(), size, buffer.data(), &size), 0);
  ASSERT_EQ(size, data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));

  // Bytes that begin like Base64 but are not stay as they were.
  std::vector<uint8_t> der = bytes("30 31 32 33 34 35 36 37 01 02");
  // 30 to 37 are the characters 0 to 7, two whole Base64 groups, before 01 breaks the text. A
  // decoder that wrote as it read would have changed the first six bytes by then.
  const std::vector<uint8_t> before = der;
  size = static_cast<uint32_t>(der.size());
  EXPECT_EQ(DecodePem(der.data(), size, der.data(), &size), ASN1_ERR_NO_TEXT);
  EXPECT_EQ(der, before);
  // A short buffer gets the size.
  uint8_t out[2];
  size = sizeof out;
  const std::string abc = "QUJD";
  EXPECT_EQ(DecodePem(reinterpret_cast<const uint8_t*>(abc.data()), 4, out, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 3u);
}

TEST(Asn1Sha1, Fips180Messages) {
  // This is exactly 15625 blocks of 64 bytes, so the padding fills a block of its own.
  const std::string million(1000000, 'a');
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {million, "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
  };
  // The 56-byte message leaves too little of its 64-byte block for the padding byte and the 8-byte
  // length, so it runs into a second block.
  for (const auto& c : cases) {
    uint8_t digest[20];
    ASSERT_EQ(sha1(reinterpret_cast<const uint8_t*>(c.message.data()), static_cast<uint32_t>(c.message.size()),
                   digest),
              0);
    EXPECT_EQ(hex(digest, 20), c.digest);
  }
  uint8_t digest[20];
  EXPECT_EQ(sha1(reinterpret_cast<const uint8_t*>("abc"), 3, nullptr), ASN1_ERR_PARAM);
  // Null data is refused even with length 0. The empty message above passes because a std::string
  // gives a pointer that is not null.
  EXPECT_EQ(sha1(nullptr, 0, digest), ASN1_ERR_PARAM);
}

}  // namespace
