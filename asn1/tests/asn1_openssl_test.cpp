// OpenSSL, in-process, as the referee of object identifiers, GOST key
// parameters, times, Base64, PEM and SHA-1.
#include <gtest/gtest.h>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/engine/engine.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/time/library_time.h"
#include "testing/openssl_gost_engine.h"

using namespace asn1_test;

namespace {

// Checks the library's encoders and decoders against OpenSSL in the same process, mostly on random
// input and in both directions where both sides can read. The tests take their input from one
// generator with a fixed seed, through the helpers below, so a run of the same tests in the same
// order repeats its values, while running one test alone gives it different ones. A typical test
// makes a value, encodes it with both libraries, compares the bytes as hex, then decodes one
// side's output with the other. Buffers OpenSSL allocates are released by OpenSSL's own functions,
// the library's values by the library's.
std::mt19937_64& random_source() {
  static std::mt19937_64 source(20);
  return source;
}

// The distribution includes both ends, hence limit - 1: below(256) gives 0 to 255. The limit must
// be at least 1, since 0 would wrap to the largest 64-bit number.
uint64_t below(uint64_t limit) { return std::uniform_int_distribution<uint64_t>(0, limit - 1)(random_source()); }

std::vector<uint8_t> random_bytes(std::size_t n) {
  std::vector<uint8_t> data(n);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(below(256));
  return data;
}

// An arc of any width up to 32 bits, small ones as often as wide ones.
uint64_t random_arc() {
  // The width is drawn first, 0 to 32 bits, and then a value below 2^bits: 8 bits give 0 to 255,
  // 32 bits reach 4294967295. A plain draw over the whole range would hardly ever give an arc of
  // one or two bytes.
  const int bits = static_cast<int>(below(33));
  return bits == 0 ? 0 : below(uint64_t{1} << bits);
}

TEST(Asn1OpenSsl, RandomIdentifiersAgainstObjTxt2Obj) {
  for (int round = 0; round < 2000; ++round) {
    const uint64_t first = below(3);
    // DER joins the first two arcs into one number, 40 * first + second, so under 0 and 1 the
    // second arc must stay below 40. Under 2 it has no such bound.
    std::string text = std::to_string(first) + "." + std::to_string(first < 2 ? below(40) : random_arc());
    // Between 2 and 25 arcs, two of them already written. The longest text is 1 + 24 * 10 digits
    // and 24 dots, 265 characters, and the longest encoding 24 * 5 = 120 bytes, so the fixed
    // buffers below are large enough.
    const std::size_t arcs = 2 + below(24);
    for (std::size_t i = 2; i < arcs; ++i) text += "." + std::to_string(random_arc());
    SCOPED_TRACE(text);

    uint8_t oid[200];
    uint32_t size = sizeof oid;
    ASSERT_EQ(ConvertStringToOid(text.c_str(), oid, &size), 0);
    uint8_t element[200];
    uint32_t element_size = sizeof element;
    ASSERT_EQ(EncodeAsn1Oid(oid, element, &element_size), 0);

    // The last argument, 1, makes OpenSSL take dotted numbers only and no registered names; the
    // same flag in OBJ_obj2txt keeps its answer numeric.
    ASN1_OBJECT* object = OBJ_txt2obj(text.c_str(), 1);
    ASSERT_NE(object, nullptr);
    unsigned char* der = nullptr;
    // With a null pointer to start from, i2d allocates the buffer itself, which is why it goes
    // back through OPENSSL_free.
    const int der_length = i2d_ASN1_OBJECT(object, &der);
    ASSERT_GT(der_length, 0);
    EXPECT_EQ(hex(element, element_size), hex(der, static_cast<std::size_t>(der_length)));
    OPENSSL_free(der);

    char openssl_text[400];
    ASSERT_GT(OBJ_obj2txt(openssl_text, sizeof openssl_text, object, 1), 0);
    char our_text[400];
    uint32_t text_size = sizeof our_text;
    ASSERT_EQ(ConvertOidToString(oid, our_text, &text_size), 0);
    EXPECT_STREQ(our_text, openssl_text);
    EXPECT_EQ(our_text, text);
    ASN1_OBJECT_free(object);
  }
}

TEST(Asn1OpenSsl, GostKeyParametersDecodeToTheirIds) {
  ENGINE* engine = openssl_gost_engine();
  ASSERT_NE(engine, nullptr);
  const struct {
    const char* paramset;
    int id;
  } sets[] = {{"A", 1}, {"B", 2}, {"C", 3}, {"XA", 4}, {"XB", 5}};
  // SubjectPublicKeyInfo ::= SEQUENCE { AlgorithmIdentifier, BIT STRING }
  const Asn1TypeDescriptor bits = {0, 0, 0, ASN1_KIND_BIT_STRING, -1, sizeof(Asn1BitStringValue), nullptr, 0, nullptr};
  // The order is that of the SEQUENCE. The decoded structure is one pointer for each member, hence
  // the size of two pointers below, and element 0 of the tree is the AlgorithmIdentifier.
  const Asn1TypeDescriptor* const members[] = {&asn1::kAlgorithmIdentifierDescriptor, &bits};
  const Asn1TypeDescriptor spki = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*), members, 2,
                                   nullptr};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.paramset);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine);
    EVP_PKEY* key = nullptr;
    // The parameter set has to be chosen after keygen_init and before keygen, since the key is
    // generated on the curve the context holds at that moment.
    ASSERT_TRUE(ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
                EVP_PKEY_CTX_ctrl_str(ctx, "paramset", set.paramset) > 0 && EVP_PKEY_keygen(ctx, &key) == 1);
    EVP_PKEY_CTX_free(ctx);
    unsigned char* der = nullptr;
    const int der_length = i2d_PUBKEY(key, &der);
    ASSERT_GT(der_length, 0);
    const std::vector<uint8_t> info(der, der + der_length);
    OPENSSL_free(der);
    EVP_PKEY_free(key);

    Tree tree(spki);
    ASSERT_EQ(tree.decode(info), 0);
    uint8_t algorithm[32], parameters[128];
    uint32_t algorithm_size = sizeof algorithm, parameters_size = sizeof parameters;
    ASSERT_EQ(asn1::get_algorithm_identifier(tree.as<void*>()[0], algorithm, &algorithm_size, parameters,
                                             &parameters_size),
              0);
    int algorithm_id = 0;
    ASSERT_EQ(FindAlgIdByOid(algorithm, &algorithm_id), 0);
    EXPECT_EQ(algorithm_id, 102);
    int8_t mode = 0;
    // In order: the key parameters, the hash parameters and a third id. The third has no
    // expectation of its own and is checked only through the re-encoding below.
    int ids[3] = {};
    ASSERT_EQ(DecodeAlgorithmGostR34102001Parameters(parameters, parameters_size, &mode, &ids[0], &ids[1], &ids[2]),
              0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ids[0], set.id);
    EXPECT_EQ(ids[1], 1);  // the CryptoPro hash parameters
    uint8_t again[128];
    uint32_t again_size = sizeof again;
    ASSERT_EQ(EncodeAlgorithmGostR34102001Parameters(1, ids[0], ids[1], ids[2], again, &again_size), 0);
    EXPECT_EQ(hex(again, again_size), hex(parameters, parameters_size));
    // The whole public-key info re-encodes to OpenSSL's bytes.
    EXPECT_EQ(tree.encode(), hex(info));
  }
}

TEST(Asn1OpenSsl, TimesAsAsn1TimeSetWritesThem) {
  for (int round = 0; round < 3000; ++round) {
    std::tm parts{};
    // Years 1 to 9999, the span four digits can write, counted from 1900 as std::tm wants them.
    parts.tm_year = static_cast<int>(1 + below(9999)) - 1900;
    parts.tm_mon = static_cast<int>(below(12));
    // Days stop at 28, which exists in every month, so timegm never has to carry a date such as 30
    // February into the next month.
    parts.tm_mday = static_cast<int>(1 + below(28));
    parts.tm_hour = static_cast<int>(below(24));
    parts.tm_min = static_cast<int>(below(60));
    parts.tm_sec = static_cast<int>(below(60));
    // Rounds 0 to 3 give 1949, 1950, 2049 and 2050. UTCTime covers 1950 to 2049, so these are the
    // years on both sides of each change to GeneralizedTime.
    if (round < 4) parts.tm_year = (round < 2 ? 1949 : 2049) + round % 2 - 1900;  // the century edges
    const LibraryTime time = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                              parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    SCOPED_TRACE(time.year);
    // timegm reads the fields as UTC. mktime would shift them by the machine's time zone and the
    // two encodings would differ.
    ASN1_TIME* reference = ASN1_TIME_set(nullptr, timegm(&parts));
    ASSERT_NE(reference, nullptr);
    unsigned char* der = nullptr;
    const int der_length = i2d_ASN1_TIME(reference, &der);
    ASSERT_GT(der_length, 0);
    const std::vector<uint8_t> openssl_der(der, der + der_length);
    OPENSSL_free(der);
    ASN1_TIME_free(reference);

    Asn1ChoiceValue* value = nullptr;
    ASSERT_EQ(asn1::time_to_value(time, &value), 0);
    std::vector<uint8_t> ours;
    ASSERT_EQ(asn1::encode_to_vector(value, &asn1::kTimeDescriptor, &ours), 0);
    FreeAsn1Object(&asn1::kTimeDescriptor, value);
    EXPECT_EQ(hex(ours), hex(openssl_der));

    // OpenSSL reads ours back to the same fields, and we read its.
    const unsigned char* in = ours.data();
    // d2i moves the pointer it is given past what it read, so it gets a copy and not the vector's
    // own pointer.
    ASN1_TIME* parsed = d2i_ASN1_TIME(nullptr, &in, static_cast<long>(ours.size()));  // NOLINT: OpenSSL's type
    ASSERT_NE(parsed, nullptr);
    std::tm back{};
    ASSERT_EQ(ASN1_TIME_to_tm(parsed, &back), 1);
    ASN1_TIME_free(parsed);
    EXPECT_EQ(back.tm_year, parts.tm_year);
    EXPECT_EQ(back.tm_mon, parts.tm_mon);
    EXPECT_EQ(back.tm_mday, parts.tm_mday);
    // The time of day is compared as one number of seconds: 01:02:03 is 3723 on both sides.
    EXPECT_EQ(back.tm_hour * 3600 + back.tm_min * 60 + back.tm_sec,
              parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec);
    LibraryTime read{};
    ASSERT_EQ(DecodeTime(openssl_der.data(), static_cast<uint32_t>(openssl_der.size()), &read), 0);
    EXPECT_EQ(asn1::compare_times(read, time), 0);
  }
}

TEST(Asn1OpenSsl, Base64AgainstEvpEncodeBlock) {
  for (int round = 0; round < 500; ++round) {
    // The first 200 rounds take each length from 0 to 199, which covers the three padding cases
    // and the first line breaks; later rounds take random lengths below 5000.
    const std::size_t n = round < 200 ? static_cast<std::size_t>(round) : below(5000);
    SCOPED_TRACE(n);
    const std::vector<uint8_t> data = random_bytes(n);
    // Four characters for each started group of three bytes, and one more for the NUL that
    // EVP_EncodeBlock writes: 4 bytes of data need 8 + 1.
    std::vector<unsigned char> reference(4 * ((n + 2) / 3) + 1);
    const int reference_length = EVP_EncodeBlock(reference.data(), data.data(), static_cast<int>(n));
    const std::string openssl_text(reference.begin(), reference.begin() + reference_length);

    uint32_t size = 0;
    ASSERT_EQ(EncodeToBase64(data.data(), static_cast<uint32_t>(n), nullptr, &size), 0);
    std::string text(size, '\0');
    ASSERT_EQ(EncodeToBase64(data.data(), static_cast<uint32_t>(n), reinterpret_cast<uint8_t*>(&text[0]), &size), 0);
    std::string unbroken;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A line is 64 characters and CRLF, a period of 66, so breaks stand at 64, 130, 196. The
      // extra ++i with the loop's own step passes both characters of the break.
      if (i % 66 == 64) {
        EXPECT_EQ(text.substr(i, 2), "\r\n");
        ++i;
        continue;
      }
      unbroken += text[i];
    }
    EXPECT_EQ(unbroken, openssl_text);
    if (n == 0) continue;
    // OpenSSL's unbroken text is bare Base64 to DecodePem.
    std::vector<uint8_t> back(n + 3);
    uint32_t back_size = static_cast<uint32_t>(back.size());
    ASSERT_EQ(DecodePem(reinterpret_cast<const uint8_t*>(openssl_text.data()), static_cast<uint32_t>(reference_length),
                        back.data(), &back_size),
              0);
    back.resize(back_size);
    EXPECT_EQ(back, data);
    // This time the buffer is offered as exactly n bytes, so the decoder must manage without spare
    // room for the padded last group.
    back_size = static_cast<uint32_t>(n);
    ASSERT_EQ(DecodeFromBase64(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                               back.data(), &back_size),
              0);
    EXPECT_EQ(back, data);
  }
}

TEST(Asn1OpenSsl, PemBothWays) {
  // 1, 2 and 3 bytes give the three padding cases. 48 bytes fill one line of 64 characters
  // exactly, so 47, 48 and 49 stand on either side of a line end.
  for (std::size_t n : {1u, 2u, 3u, 47u, 48u, 49u, 1000u, 4099u}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> data = random_bytes(n);
    // OpenSSL reads ours.
    uint32_t size = 0;
    ASSERT_EQ(EncodePem(data.data(), static_cast<uint32_t>(n), "CERTIFICATE", nullptr, &size), 0);
    std::vector<uint8_t> pem(size);
    ASSERT_EQ(EncodePem(data.data(), static_cast<uint32_t>(n), "CERTIFICATE", pem.data(), &size), 0);
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* read = nullptr;
    long read_length = 0;  // NOLINT: OpenSSL's type
    // PEM_read_bio allocates the name, the header and the data separately, and each needs its own
    // OPENSSL_free.
    ASSERT_EQ(PEM_read_bio(in, &name, &header, &read, &read_length), 1);
    EXPECT_STREQ(name, "CERTIFICATE");
    EXPECT_EQ(std::vector<uint8_t>(read, read + read_length), data);
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(read);
    BIO_free(in);

    // We read OpenSSL's, with its LF line ends.
    BIO* out = BIO_new(BIO_s_mem());
    ASSERT_GT(PEM_write_bio(out, "PKCS7", "", data.data(), static_cast<long>(n)), 0);  // NOLINT
    char* text = nullptr;
    // The pointer leads into the BIO's own memory, so the BIO may be freed only after DecodePem
    // has read the text.
    const long text_length = BIO_get_mem_data(out, &text);  // NOLINT
    std::vector<uint8_t> back(n + 3);
    uint32_t back_size = static_cast<uint32_t>(back.size());
    ASSERT_EQ(DecodePem(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(text_length), back.data(),
                        &back_size),
              0);
    back.resize(back_size);
    EXPECT_EQ(back, data);
    BIO_free(out);
  }
}

TEST(Asn1OpenSsl, Sha1OfRandomLengths) {
  for (int round = 0; round < 300; ++round) {
    // Lengths 0 to 139 pass the points where SHA-1's padding needs another 64-byte block: 55 bytes
    // still fit one block, 56 need two, and the same happens at 119 and 120.
    const std::size_t n = round < 140 ? static_cast<std::size_t>(round) : below(20000);
    const std::vector<uint8_t> data = random_bytes(n);
    uint8_t ours[20], reference[20];
    // An empty vector's data() may be null, so for length 0 the library gets a pointer that is
    // certainly not null.
    ASSERT_EQ(::sha1(n == 0 ? reinterpret_cast<const uint8_t*>("") : data.data(), static_cast<uint32_t>(n), ours), 0);
    SHA1(data.data(), n, reference);
    EXPECT_EQ(hex(ours, 20), hex(reference, 20)) << n;
  }
}

}  // namespace
