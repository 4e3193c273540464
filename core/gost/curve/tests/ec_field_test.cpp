// The modular arithmetic against the model's table (data/ec_field.txt): edge
// values that stress the carries (m - 1, 2^255, m/2, ...) and random ones,
// modulo p and q of every curve, including curve A's p just below 2^256.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/gost/curve/bn_mont.h"
#include "core/gost/curve/ec_params.h"
#include "core/gost/curve/ec_point.h"
#include "testing/test_vectors.h"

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

// The dedicated squaring against the multiply, modulo p and q of every
// built-in curve (each reduction form) and modulo the field table's moduli,
// on edge values and random ones.
TEST(EcField, SquareMatchesProduct) {
  std::vector<bn_modulus> moduli;
  for (const ec_curve* curve : {&ec_curve_cryptopro_a, &ec_curve_cryptopro_b, &ec_curve_cryptopro_c}) {
    moduli.push_back(curve->p);
    moduli.push_back(curve->q);
  }
  for (const test_vector& v : read_test_vectors("ec_field.txt")) {
    bn_modulus mod;
    ASSERT_TRUE(bn_modulus_init(mod, number(v, "M")));
    if (moduli.empty() || !bn_equal(moduli.back().m, mod.m)) moduli.push_back(mod);
  }
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (const bn_modulus& mod : moduli) {
    std::vector<bn256> values;
    bn256 top;
    bn_sub(top, mod.m, bn_from_u64(1));
    values.push_back(top);
    values.push_back(bn_from_u64(0));
    values.push_back(bn_from_u64(1));
    values.push_back(bn256{{0, 0, 0, std::uint64_t{1} << 63}});
    values.push_back(bn256{{~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, 0}});
    for (int i = 0; i < 2000; ++i) {
      bn256 x{{next(), next(), next(), next()}};
      if (i & 1) x.w[i & 6 ? 3 : 2] = ~std::uint64_t{0};  // long carry chains
      bn_reduce_once(x, x, mod);
      bn_reduce_once(x, x, mod);
      values.push_back(x);
    }
    for (const bn256& x : values) {
      ASSERT_TRUE(bn_less(x, mod.m));
      bn256 square, product;
      bn_mont_sqr(square, x, mod);
      bn_mont_mul(product, x, x, mod);
      ASSERT_EQ(hex(square), hex(product)) << "x = " << hex(x) << " mod " << hex(mod.m);
    }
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

// The base tables compiled in with the built-in curves are the ones the
// run-time construction gives.
TEST(EcField, StoredBaseTablesMatchTheirConstruction) {
  for (const ec_curve* curve : {&ec_curve_cryptopro_a, &ec_curve_cryptopro_b, &ec_curve_cryptopro_c}) {
    const std::unique_ptr<ec_base_tables> built(new ec_base_tables);
    ec_base_tables_build(*curve, *built);
    const ec_base_tables& stored = ec_curve_tables(*curve);
    for (int i = 0; i < EC_COMB_WINDOWS; ++i) {
      for (int j = 0; j < EC_COMB_ENTRIES; ++j) {
        SCOPED_TRACE("comb " + std::to_string(i) + " " + std::to_string(j));
        EXPECT_EQ(hex(built->comb[i][j].x), hex(stored.comb[i][j].x));
        EXPECT_EQ(hex(built->comb[i][j].y), hex(stored.comb[i][j].y));
      }
    }
    for (int j = 0; j < EC_ODD_ENTRIES; ++j) {
      SCOPED_TRACE("odd " + std::to_string(j));
      EXPECT_EQ(hex(built->odd[j].x), hex(stored.odd[j].x));
      EXPECT_EQ(hex(built->odd[j].y), hex(stored.odd[j].y));
    }
  }
}

}  // namespace

// The variable-time inversion (used in verification) against the
// constant-time one, modulo p and q of every built-in curve and the field
// table's moduli, on edge values and random ones.
TEST(EcField, VartimeInverseMatchesConstantTime) {
  std::vector<bn_modulus> moduli;
  for (const ec_curve* curve : {&ec_curve_cryptopro_a, &ec_curve_cryptopro_b, &ec_curve_cryptopro_c}) {
    moduli.push_back(curve->p);
    moduli.push_back(curve->q);
  }
  for (const test_vector& v : read_test_vectors("ec_field.txt")) {
    bn_modulus mod;
    ASSERT_TRUE(bn_modulus_init(mod, number(v, "M")));
    if (moduli.empty() || !bn_equal(moduli.back().m, mod.m)) moduli.push_back(mod);
  }
  std::uint64_t state = 0xD1B54A32D192ED03u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (const bn_modulus& mod : moduli) {
    std::vector<bn256> values;
    bn256 top;
    bn_sub(top, mod.m, bn_from_u64(1));
    values.push_back(top);
    values.push_back(bn_from_u64(0));
    values.push_back(bn_from_u64(1));
    values.push_back(bn_from_u64(2));
    values.push_back(bn256{{0, 1, 0, 0}});
    values.push_back(bn256{{0, 0, 0, 1}});
    for (int i = 0; i < 500; ++i) {
      bn256 x{{next(), next(), next(), next()}};
      if (i & 1) x.w[i & 6 ? 3 : 2] = ~std::uint64_t{0};
      if (i % 5 == 0) x.w[0] = 0;  // a long run of trailing zeros
      bn_reduce_once(x, x, mod);
      bn_reduce_once(x, x, mod);
      values.push_back(x);
    }
    for (const bn256& x : values) {
      ASSERT_TRUE(bn_less(x, mod.m));
      // Plain: x^-1 from the vartime path against from_mont(inv(to_mont(x))).
      bn256 xm, expected, got;
      bn_to_mont(xm, x, mod);
      bn_mont_inv(expected, xm, mod);
      bn256 expected_plain;
      bn_from_mont(expected_plain, expected, mod);
      bn_mod_inv_vartime(got, x, mod);
      ASSERT_EQ(hex(got), hex(expected_plain)) << "x = " << hex(x) << " mod " << hex(mod.m);
      // Montgomery form.
      bn_mont_inv_vartime(got, xm, mod);
      ASSERT_EQ(hex(got), hex(expected)) << "x = " << hex(x) << " mod " << hex(mod.m);
    }
  }
}
