// Extensions when memory runs out: every allocation an add or a decode
// makes is failed in turn. The add answers 1 and leaves the list as it was
// (a distribution point's names stay the caller's); the decode answers 1 and
// leaves nothing behind (the sanitizers' leak check).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/names/name_types.h"
#include "asn1/tests/asn1_test_support.h"

using namespace asn1_test;

namespace {

constexpr int kMostAllocations = 200;

struct Sweep {
  std::function<void()> prepare;  // before each try, outside the fault
  std::function<int()> op;
  std::function<std::string()> state;
  std::function<void()> failed;  // after each failed try
};

// Runs the op with its nth allocation failing, for n = 1, 2, ... until it
// needs no more: each failure answers 1 and leaves the state as it was.
void sweep(const Sweep& s) {
  const std::string before = s.state();
  for (int nth = 1; nth <= kMostAllocations; ++nth) {
    if (s.prepare) s.prepare();
    asn1::allocation_fault_arm(nth);
    const int result = s.op();
    const bool fired = asn1::allocation_fault_fired();
    asn1::allocation_fault_arm(0);
    if (!fired) {
      EXPECT_EQ(result, 0) << nth;
      EXPECT_NE(s.state(), before);
      return;
    }
    EXPECT_EQ(result, 1) << "allocation " << nth;
    EXPECT_EQ(s.state(), before) << "allocation " << nth;
    if (s.failed) s.failed();
  }
  ADD_FAILURE() << "more than " << kMostAllocations << " allocations";
}


TEST(ExtensionFaults, FailedDistributionPointLeavesTheNamesWithTheCaller) {
  // An empty list, then one whose array is full (eight points).
  for (int points_before : {0, 8}) {
    Asn1List* list = nullptr;
    ASSERT_EQ(CreateExtensionCrlDistributionPoints(&list), 0);
    for (int i = 0; i < points_before; ++i)
      ASSERT_EQ(AddExtensionCrlDistributionPoint(list, nullptr, nullptr, 0x80, nullptr), 0);
    X509GeneralNames *full = nullptr, *issuer = nullptr;
    sweep({[&] {
             full = uri_names("http://example.test/ca.crl");
             issuer = uri_names("ldap://example.test");
           },
           [&] { return AddExtensionCrlDistributionPoint(list, full, nullptr, 0x60, issuer); },
           [&] {
             return written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCrlDistributionPoints(list, o, s); });
           },
           [&] {
             FreeX509GeneralNames(full);
             FreeX509GeneralNames(issuer);
           }});
    FreeExtensionCrlDistributionPoints(list);
  }
}

TEST(ExtensionFaults, FailedAddsLeaveTheirListsAsTheyWere) {
  const std::vector<uint8_t> type = bytes("03 55 1D 13"), value = bytes("30 00");
  // A slot without a list (as in a certificate without extensions), an
  // empty list, a full array.
  for (int before : {-1, 0, 8}) {
    X509Extensions* slot = nullptr;
    ASSERT_EQ(CreateX509Extensions(&slot), 0);
    if (before < 0) {
      ASSERT_EQ(RemoveX509Extensions(slot), 0);
    }
    for (int i = 0; i < before; ++i) ASSERT_EQ(AddX509ExtensionsExtension(slot, type.data(), 0, value.data(), 2), 0);
    sweep({nullptr, [&] { return AddX509ExtensionsExtension(slot, type.data(), 1, value.data(), 2); },
           [&] {
             if (*slot == nullptr) return std::string("no list");
             return written([&](uint8_t* o, uint32_t* s) { return EncodeX509Extensions(slot, o, s); });
           },
           nullptr});
    FreeX509Extensions(slot);
  }

  const std::vector<uint8_t> oid = bytes("03 2A 03 04");
  Asn1List* usages = nullptr;
  ASSERT_EQ(CreateExtensionExtendedKeyUsage(&usages), 0);
  sweep({nullptr, [&] { return AddExtensionExtendedKeyUsage(usages, oid.data()); },
         [&] { return written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionExtendedKeyUsage(usages, o, s); }); },
         nullptr});
  FreeExtensionExtendedKeyUsage(usages);

  Asn1List* policies = nullptr;
  ASSERT_EQ(CreateExtensionCertificatePolicies(&policies), 0);
  auto policies_der = [&] {
    return written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCertificatePolicies(policies, o, s); });
  };
  sweep({nullptr, [&] { return AddExtensionPolicyInformation(policies, oid.data(), nullptr); }, policies_der, nullptr});
  const std::vector<uint8_t> qualifier = bytes("16 01 41");
  sweep({nullptr, [&] { return AddExtensionPolicyQualifier(policies, 0, oid.data(), qualifier.data(), 3); },
         policies_der, nullptr});
  sweep({nullptr, [&] { return AddExtensionPolicyQualifier(policies, 0, oid.data(), nullptr, 0); }, policies_der,
         nullptr});
  FreeExtensionCertificatePolicies(policies);
}

// Decoders under every failure answer 1 and give nothing out.
TEST(ExtensionFaults, FailedDecodesLeaveNothing) {
  using Decode = std::function<int(const std::vector<uint8_t>&, void**)>;
  using Release = std::function<void(void*)>;
  struct Case {
    const char* der;
    Decode decode;
    Release release;
  } cases[] = {
      {"30 1E 30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 05 A0 30 0C 06 03 55 1D 13 01 01 00 04 02 30 00",
       [](const std::vector<uint8_t>& d, void** out) {
         return DecodeX509Extensions(d.data(), static_cast<uint32_t>(d.size()), reinterpret_cast<X509Extensions**>(out));
       },
       [](void* v) { FreeX509Extensions(static_cast<X509Extensions*>(v)); }},
      {"30 2C 30 2A A0 1A A1 18 30 09 06 03 55 04 03 0C 02 63 61 30 0B 06 03 55 04 0A 0C 04 62 61 6E 6B"
       " 81 02 05 A0 A2 08 82 06 62 61 6E 6B 2E 72",
       [](const std::vector<uint8_t>& d, void** out) {
         return DecodeExtensionCrlDistributionPoints(d.data(), static_cast<uint32_t>(d.size()),
                                                     reinterpret_cast<Asn1List**>(out));
       },
       [](void* v) { FreeExtensionCrlDistributionPoints(static_cast<Asn1List*>(v)); }},
      {"30 17 30 15 06 03 2A 03 04 30 0E 30 0C 06 08 2B 06 01 05 05 07 02 01 05 00",
       [](const std::vector<uint8_t>& d, void** out) {
         return DecodeExtensionCertificatePolicies(d.data(), static_cast<uint32_t>(d.size()),
                                                   reinterpret_cast<Asn1List**>(out));
       },
       [](void* v) { FreeExtensionCertificatePolicies(static_cast<Asn1List*>(v)); }},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> der = bytes(c.der);
    void* out = nullptr;
    sweep({[&] { out = nullptr; }, [&] { return c.decode(der, &out); },
           [&] { return std::string(out == nullptr ? "none" : "decoded"); },
           nullptr});
    c.release(out);
  }
}

}  // namespace
