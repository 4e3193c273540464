// Certificate usage lists: OpenSSL's certificates give the texts written
// into them as Python's cp1251 codec encodes them; sizes and short
// buffers through the export; malformed DER refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/api/library_state.h"
#include "core/certusage/cert_usage.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "testing/test_vectors.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_certificate(const std::string& name) {
  std::ifstream in(std::string(ZARN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes tlv(std::uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  if (content.size() < 0x80) {
    out.push_back(static_cast<std::uint8_t>(content.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A certificate's frame around one extension: certificate, tbsCertificate,
// [3], extensions, extension { identifier, OCTET STRING value }.
Bytes with_extension(const Bytes& oid, const Bytes& value) {
  const Bytes extension = tlv(0x30, cat({tlv(0x06, oid), tlv(0x04, value)}));
  return tlv(0x30, tlv(0x30, cat({tlv(0x02, {1}), tlv(0xA3, tlv(0x30, extension))})));
}

const Bytes policies_oid = {0x55, 0x1D, 0x20};
const Bytes issuer_tool_oid = {0x2A, 0x85, 0x03, 0x64, 0x70};

struct Lists {
  cr_result result;
  std::string lists[3];
  int sizes[3];
};

class CertUsage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    int flags = 0;
    ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context_), CR_OK);
  }
  void TearDown() override { cr_uninit(context_); }

  Lists call(const Bytes& der, int capacity0 = 200, int capacity1 = 200, int capacity2 = 200) const {
    Lists out{};
    char buffers[3][200] = {};
    out.sizes[0] = capacity0, out.sizes[1] = capacity1, out.sizes[2] = capacity2;
    out.result = cr_get_cert_usage_info(context_, der.data(), static_cast<int>(der.size()), buffers[0], &out.sizes[0],
                                        buffers[1], &out.sizes[1], buffers[2], &out.sizes[2]);
    for (int i = 0; i < 3; ++i) {
      const int size = out.sizes[i];
      const bool given = size <= (i == 0 ? capacity0 : i == 1 ? capacity1 : capacity2);
      if (given && size > 0 && size <= 200) out.lists[i].assign(buffers[i], static_cast<std::size_t>(size));
    }
    return out;
  }

  cr_handle context_ = 0;
};

TEST_F(CertUsage, OpenSslCertificatesGiveTheirTextsIn1251) {
  const auto vectors = read_test_vectors("cert_usage.txt");
  ASSERT_EQ(vectors.size(), 4u);
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.get("Name"));
    const Lists got = call(read_certificate(v.get("File")));
    ASSERT_EQ(got.result, CR_OK);
    const std::string expected[3] = {text(v.bytes("Subject")), text(v.bytes("Issuer")), text(v.bytes("Policies"))};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got.sizes[i], static_cast<int>(expected[i].size())) << "list " << i + 1;
      EXPECT_EQ(to_hex(reinterpret_cast<const std::uint8_t*>(got.lists[i].data()), got.lists[i].size()),
                to_hex(reinterpret_cast<const std::uint8_t*>(expected[i].data()), expected[i].size()))
          << "list " << i + 1;
    }
  }
}

TEST_F(CertUsage, ShortBuffersAnswer49WithTheSizeAndTheLaterListsStillFilled) {
  const Bytes der = read_certificate("full.der");
  const Lists whole = call(der);
  ASSERT_EQ(whole.result, CR_OK);

  Lists got = call(der, 1);
  EXPECT_EQ(got.result, CR_ERR_BUFFER);
  EXPECT_EQ(got.sizes[0], whole.sizes[0]);
  EXPECT_EQ(got.lists[1], whole.lists[1]);
  EXPECT_EQ(got.lists[2], whole.lists[2]);

  got = call(der, 200, whole.sizes[1] - 1);
  EXPECT_EQ(got.result, CR_ERR_BUFFER);
  EXPECT_EQ(got.lists[0], whole.lists[0]);
  EXPECT_EQ(got.sizes[1], whole.sizes[1]);
  EXPECT_EQ(got.lists[2], whole.lists[2]);

  got = call(der, 200, 200, whole.sizes[2] - 1);
  EXPECT_EQ(got.result, CR_ERR_BUFFER);
  EXPECT_EQ(got.sizes[2], whole.sizes[2]);
  EXPECT_EQ(got.lists[0], whole.lists[0]);

  // Exactly the size is enough; a missing buffer is a short one.
  got = call(der, whole.sizes[0], whole.sizes[1], whole.sizes[2]);
  EXPECT_EQ(got.result, CR_OK);
  int sizes[3] = {200, 200, 200};
  EXPECT_EQ(cr_get_cert_usage_info(context_, der.data(), static_cast<int>(der.size()), nullptr, &sizes[0], nullptr,
                                   &sizes[1], nullptr, &sizes[2]),
            CR_ERR_BUFFER);
  EXPECT_EQ(sizes[0], whole.sizes[0]);
  EXPECT_EQ(sizes[2], whole.sizes[2]);
}

TEST_F(CertUsage, ArgumentsAndHandlesAreCheckedFirst) {
  const Bytes der = read_certificate("full.der");
  char buffer[200];
  int size = 200, size2 = 200, size3 = 200;
  EXPECT_EQ(cr_get_cert_usage_info(context_, nullptr, 10, buffer, &size, buffer, &size2, buffer, &size3), CR_ERR_PARAM);
  EXPECT_EQ(cr_get_cert_usage_info(context_, der.data(), -1, buffer, &size, buffer, &size2, buffer, &size3),
            CR_ERR_PARAM);
  EXPECT_EQ(cr_get_cert_usage_info(context_, der.data(), 10, buffer, nullptr, buffer, &size2, buffer, &size3),
            CR_ERR_PARAM);
  EXPECT_EQ(cr_get_cert_usage_info(context_ ^ 0x5A5A, der.data(), static_cast<int>(der.size()), buffer, &size, buffer,
                                   &size2, buffer, &size3),
            CR_ERR_HANDLE);
  EXPECT_EQ(cr_get_cert_usage_info(context_, der.data(), 0, buffer, &size, buffer, &size2, buffer, &size3), -1);
}

TEST_F(CertUsage, EveryTruncationCannotBeWalked) {
  const Bytes der = read_certificate("full.der");
  for (std::size_t length = 1; length < der.size(); ++length) {
    core::CertUsage usage;
    ASSERT_FALSE(core::read_cert_usage(der.data(), length, &usage)) << length;
    EXPECT_EQ(usage.lists[0], std::string(1, '\0'));
  }
  EXPECT_EQ(call(Bytes(der.begin(), der.end() - 1)).result, -1);
  EXPECT_EQ(call(Bytes(der.begin(), der.begin() + 300)).result, -1);
}

TEST(CertUsageWalk, MalformedElementsAreRefused) {
  const Bytes one_level = tlv(0x30, tlv(0x04, {0x41}));
  Bytes deep = tlv(0x30, {});
  for (int i = 0; i < 11; ++i) deep = tlv(0x30, deep);  // innermost at depth 11
  const struct {
    const char* name;
    Bytes der;
    bool walks;
  } cases[] = {
      {"well formed", one_level, true},
      {"length field of four bytes", {0x30, 0x84, 0, 0, 0, 3, 0x04, 0x01, 0x41}, true},
      {"length field of five bytes", {0x30, 0x85, 0, 0, 0, 0, 3, 0x04, 0x01, 0x41}, false},
      {"length of four bytes past the end", {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0x04}, false},
      {"indefinite length", {0x30, 0x80, 0x04, 0x01, 0x41, 0, 0}, false},
      {"element past the one holding it", {0x30, 0x03, 0x04, 0x05, 0x41, 0x41, 0x41, 0x41, 0x41}, false},
      {"header cut inside its length", {0x30, 0x82, 0x01}, false},
      {"trailing byte", cat({one_level, {0x04}}), false},
      {"two elements at the top", cat({one_level, one_level}), true},
      {"depth 11", deep, true},
      {"depth 12", tlv(0x30, deep), false},
      // A BIT STRING is passed over whole; what follows it is read as usual.
      {"bit string then more", tlv(0x30, cat({tlv(0x03, {0x00, 0x30, 0x05}), tlv(0x05, {})})), true},
  };
  for (const auto& c : cases) {
    core::CertUsage usage;
    EXPECT_EQ(core::read_cert_usage(c.der.data(), c.der.size(), &usage), c.walks) << c.name;
  }
}

TEST(CertUsageWalk, IdentifiersInAListAreReadWhole) {
  auto policies = [](const Bytes& oid) { return with_extension(policies_oid, tlv(0x30, tlv(0x30, tlv(0x06, oid)))); };
  Bytes arcs_120 = {0x2A}, arcs_121 = {0x2A};
  arcs_120.insert(arcs_120.end(), 119, 0x01);
  arcs_121.insert(arcs_121.end(), 120, 0x01);
  const struct {
    const char* name;
    Bytes oid;
    bool walks;
    std::string text;
  } cases[] = {
      {"two arcs in the first", {0x2A, 0x85, 0x03}, true, "1.2.643"},
      {"first arc 2 over 39", {0x88, 0x37, 0x03}, true, "2.999.3"},
      {"largest arc", {0x2A, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, true, "1.2.4294967295"},
      {"arc over 32 bits", {0x2A, 0x90, 0x80, 0x80, 0x80, 0x00}, false, ""},
      {"ends inside an arc", {0x2A, 0x85}, false, ""},
      {"empty", {}, false, ""},
      {"120 sub-identifiers", arcs_120, true, ""},
      {"121 sub-identifiers", arcs_121, false, ""},
  };
  for (const auto& c : cases) {
    core::CertUsage usage;
    const Bytes der = policies(c.oid);
    ASSERT_EQ(core::read_cert_usage(der.data(), der.size(), &usage), c.walks) << c.name;
    if (c.walks && !c.text.empty()) {
      EXPECT_EQ(usage.lists[2], c.text + std::string(2, '\0')) << c.name;
    }
  }
  // Outside the lists an identifier is not read at all.
  const Bytes elsewhere = with_extension({0x55, 0x1D, 0x0E}, tlv(0x30, tlv(0x06, {0x2A, 0x85})));
  core::CertUsage usage;
  EXPECT_TRUE(core::read_cert_usage(elsewhere.data(), elsewhere.size(), &usage));
}

TEST(CertUsageWalk, TextsAreConvertedAndEmptyOrZeroTextsDoNotEndTheList) {
  const Bytes tools = tlv(0x30, cat({tlv(0x0C, {}), tlv(0x0C, {'a', 0x00, 'b'}), tlv(0x0C, {0xD0, 0x81, 0xD1, 0x91}),
                                     tlv(0x0C, {0xD1, 0x90, 0xC0, 0x80, 0xE2, 0x82}), tlv(0x16, {'x'}), tlv(0x0C, {'z'})}));
  const Bytes der = with_extension(issuer_tool_oid, tools);
  core::CertUsage usage;
  ASSERT_TRUE(core::read_cert_usage(der.data(), der.size(), &usage));
  // U+0450 is not in 1251: '?'; a bad lead and a cut sequence are dropped.
  EXPECT_EQ(usage.lists[1], std::string("ab\0\xA8\xB8\0?\0z\0\0", 11));
  EXPECT_EQ(usage.lists[0], std::string(1, '\0'));
}

}  // namespace
