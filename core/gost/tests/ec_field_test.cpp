// The modular arithmetic against the model's table (data/ec_field.txt): edge
// values that stress the carries (m - 1, 2^255, m/2, ...) and random ones,
// modulo p and q of every curve, including curve A's p just below 2^256.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/gost/bn_mont.h"
#include "core/gost/ec_params.h"
#include "test_vectors.h"

namespace {

bn256 number(const test_vector& v, const char* field) {
  const std::vector<std::uint8_t> bytes = v.bytes(field);
  bn256 r{};
  if (bytes.size() == 32) {
    bn_from_bytes(r, bytes.data());
  } else {
    ADD_FAILURE() << field << " at line " << v.line << " is not 32 bytes";
  }
  return r;
}

std::string hex(const bn256& a) {
  std::uint8_t bytes[32];
  bn_to_bytes(bytes, a);
  return to_hex(bytes, 32);
}

TEST(EcField, ProductsSumsDifferencesInverses) {
  const std::vector<test_vector> vectors = read_test_vectors("ec_field.txt");
  ASSERT_GT(vectors.size(), 300u);
  for (const test_vector& v : vectors) {
    SCOPED_TRACE("line " + std::to_string(v.line) + " (" + v.section + ")");
    bn_modulus mod;
    ASSERT_TRUE(bn_modulus_init(mod, number(v, "M")));
    const bn256 a = number(v, "A"), b = number(v, "B");
    bn256 am, bm, r;
    bn_to_mont(am, a, mod);
    bn_to_mont(bm, b, mod);
    bn_mont_mul(r, am, bm, mod);
    bn_from_mont(r, r, mod);
    EXPECT_EQ(hex(r), v.get("Mul"));
    bn_mod_add(r, a, b, mod);
    EXPECT_EQ(hex(r), v.get("Add"));
    bn_mod_sub(r, a, b, mod);
    EXPECT_EQ(hex(r), v.get("Sub"));
    bn_mont_inv(r, am, mod);
    bn_from_mont(r, r, mod);
    EXPECT_EQ(hex(r), v.get("Inv"));
  }
}

// The constants stored with the built-in curves are the ones their moduli
// give (the generator and the run-time computation agree).
TEST(EcField, StoredMontgomeryConstantsMatchTheModuli) {
  for (const ec_curve* curve : {&ec_curve_cryptopro_a, &ec_curve_cryptopro_b, &ec_curve_cryptopro_c}) {
    for (const bn_modulus* stored : {&curve->p, &curve->q}) {
      bn_modulus computed;
      ASSERT_TRUE(bn_modulus_init(computed, stored->m));
      EXPECT_EQ(hex(computed.r2), hex(stored->r2));
      EXPECT_EQ(hex(computed.one), hex(stored->one));
      EXPECT_EQ(hex(computed.m_minus_2), hex(stored->m_minus_2));
      EXPECT_EQ(computed.n0, stored->n0);
      EXPECT_EQ(computed.form, stored->form);
    }
  }
}

}  // namespace
