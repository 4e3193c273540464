// GOST R 34.10-2001 operations against the model's vectors
// (data/ec_gost2001.txt), the example of RFC 5832 (data/ec_rfc5832.txt), the
// edge cases, the wrappers and the self-test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gost/curve/ec_curve.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/curve/ec_self_test.h"
#include "testing/test_vectors.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Gives a test a workspace on a chosen set. ws points into buffer, so a copied holder would still
// refer to the first one's bytes.
struct workspace_holder {
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* ws;
  explicit workspace_holder(int set) : ws(ec_workspace_init(buffer, sizeof buffer)) {
    EXPECT_NE(ws, nullptr);
    EXPECT_EQ(ec_params_select(set, ws), EC_OK);
  }
};

// Returns x then y, 32 little-endian bytes each, the layout ec_verify and ec_key_agreement take.
// The multiplication's code goes to result when asked for; cases that expect a refusal look at
// that code and ignore the bytes.
bytes public_key(const bytes& d, const ec_workspace* ws, int* result = nullptr) {
  alignas(8) std::uint8_t buffer[EC_POINT_MIN_SIZE];
  ec_point* point = ec_point_init(buffer, sizeof buffer);
  const int r = ec_scalar_mul_base(point, d.data(), ws);
  if (result != nullptr) *result = r;
  bytes out(point->x, point->x + 32);
  out.insert(out.end(), point->y, point->y + 32);
  return out;
}

// One set's curve numbers and records from data/ec_gost2001.txt.
struct set_data {
  int set = 0;
  // Little-endian like everything passed to the curve code; g is x then y, 64 bytes.
  bytes q, p, g;
  std::vector<test_vector> records;
};

// Reads the file once, on the first call, and keeps it for the whole run, so references to a set
// stay valid. A record with a Set field opens a new set, and the records after it belong to that
// set until the next one.
const std::vector<set_data>& all_sets() {
  static const std::vector<set_data> sets = [] {
    std::vector<set_data> out;
    for (const test_vector& v : read_test_vectors("ec_gost2001.txt")) {
      if (v.has("Set")) {
        out.push_back(set_data{});
        out.back().set = std::stoi(v.get("Set"));
        out.back().q = v.bytes("Q");
        out.back().p = v.bytes("P");
        out.back().g = v.bytes("G");
      } else if (!out.empty()) {
        out.back().records.push_back(v);
      }
    }
    return out;
  }();
  return sets;
}

const set_data& set_of(int set) {
  for (const set_data& s : all_sets())
    if (s.set == set) return s;
  // ADD_FAILURE records the error but does not leave the function, so a static empty set is
  // returned: the reference must outlive the call.
  ADD_FAILURE() << "no set " << set << " in ec_gost2001.txt";
  static const set_data none;
  return none;
}

// Little-endian numbers: a + small (no overflow in the cases used).
bytes plus(bytes a, unsigned small) {
  // small is first the addend and then the carry: 0xFF + 1 = 0x100 stores 0x00 and passes 1 to the
  // next byte. The loop ends as soon as nothing is carried.
  for (std::size_t i = 0; i < a.size() && small != 0; ++i) {
    const unsigned s = a[i] + small;
    a[i] = static_cast<std::uint8_t>(s);
    small = s >> 8;
  }
  return a;
}
// A zero byte wraps to 0xFF and the borrow moves on; the first non-zero byte absorbs it. The bytes
// 00 01 (256) become FF 00 (255).
bytes minus_one(bytes a) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i]-- != 0) break;
  return a;
}
bytes concat(const bytes& a, const bytes& b) {
  bytes r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}
// The halves of a 64-byte value: x and y of a point, or r and s of a signature.
bytes first(const bytes& a) { return bytes(a.begin(), a.begin() + 32); }
bytes second(const bytes& a) { return bytes(a.begin() + 32, a.end()); }
bytes zeros() { return bytes(32, 0); }

// The model's records, on their own set and, for sets 1 and 3, also as the
// exchange sets 4 and 5 that share their curves: public key, signature (and
// through the wrapper), verification, a wrong digest, key agreement.
TEST(EcVectors, EverySetAgainstTheModel) {
  ASSERT_EQ(all_sets().size(), 5u);
  for (const set_data& s : all_sets()) {
    // The edge cases below take records 0 and 4 to 6 of each set by index.
    ASSERT_GE(s.records.size(), 10u);
    std::vector<int> run_as = {s.set};
    if (s.set == 1) run_as.push_back(4);
    if (s.set == 3) run_as.push_back(5);
    for (const int set : run_as) {
      workspace_holder w(set);
      for (const test_vector& v : s.records) {
        SCOPED_TRACE("set " + std::to_string(set) + ", " + v.get("Name"));
        const bytes d = v.bytes("D"), digest = v.bytes("Digest"), k = v.bytes("K");
        const bytes pub = v.bytes("Public");
        EXPECT_EQ(public_key(d, w.ws), pub);

        std::uint8_t sig[64];
        const int signed_result = ec_sign(sig, digest.data(), k.data(), d.data(), w.ws);
        // With such a nonce the point's x is 0 modulo q, so no signature exists. ec_sign says so
        // with its own code, while the wrapper turns every failure into 1.
        if (v.get("Signature") == "r = 0") {
          EXPECT_EQ(signed_result, EC_ERR_ZERO);
          EXPECT_EQ(ec_sign_digest(d.data(), digest.data(), sig, k.data(), set), 1);
        } else {
          ASSERT_EQ(signed_result, EC_OK);
          EXPECT_EQ(bytes(sig, sig + 64), v.bytes("Signature"));
          std::uint8_t sig2[64];
          EXPECT_EQ(ec_sign_digest(d.data(), digest.data(), sig2, k.data(), set), 0);
          EXPECT_EQ(bytes(sig2, sig2 + 64), v.bytes("Signature"));
          EXPECT_EQ(ec_verify(digest.data(), sig, pub.data(), w.ws), EC_OK);
          bytes other = digest;
          // r, s and the public key stay valid, so verification runs to the end and must answer
          // EC_WRONG, not a range error.
          other[7] ^= 0x10;
          EXPECT_EQ(ec_verify(other.data(), sig, pub.data(), w.ws), EC_WRONG);
        }

        std::uint8_t shared[64];
        EXPECT_EQ(ec_key_agreement(shared, d.data(), pub.data(), v.bytes("Ukm").data(), w.ws), EC_OK);
        EXPECT_EQ(bytes(shared, shared + 64), v.bytes("Shared"));
      }
    }
  }
}

// Big-endian hex as printed in the RFC -> 32 bytes little-endian.
bytes from_be_hex(const std::string& hex) {
  // The reversal comes before the padding, so that the zeros land at the most significant end:
  // "07" becomes 07 followed by 31 zero bytes. Padding first would scale the number up.
  bytes b = from_hex(hex);
  std::reverse(b.begin(), b.end());
  b.resize(32, 0);
  return b;
}

TEST(EcRfc5832, ExampleOnTheTestCurve) {
  const std::vector<test_vector> records = read_test_vectors("ec_rfc5832.txt");
  ASSERT_EQ(records.size(), 1u);
  const test_vector& v = records[0];
  const auto n = [&](const char* field) { return from_be_hex(v.get(field)); };
  // The workspace will hold a pointer to this curve, so it is declared before the holder and
  // outlives it.
  ec_curve curve;
  const auto tables = std::make_unique<ec_base_tables>();
  ASSERT_TRUE(ec_curve_build(curve, *tables, n("P").data(), n("A").data(), n("B").data(),
                             n("Q").data(), n("Gx").data(), n("Gy").data()));
  EXPECT_FALSE(curve.a_is_minus_3);
  // Set 2 only gets the workspace started; the next call replaces its curve with the example's.
  workspace_holder w(2);
  ec_params_select_curve(&curve, w.ws);

  const bytes pub = public_key(n("D"), w.ws);
  EXPECT_EQ(pub, concat(n("Xq"), n("Yq")));
  std::uint8_t sig[64];
  ASSERT_EQ(ec_sign(sig, n("E").data(), n("K").data(), n("D").data(), w.ws), EC_OK);
  EXPECT_EQ(bytes(sig, sig + 64), concat(n("R"), n("S")));
  EXPECT_EQ(ec_verify(n("E").data(), sig, pub.data(), w.ws), EC_OK);

  // A description that is not a curve is refused: G moved off the curve.
  ec_curve bad;
  // With x unchanged, y + 1 no longer satisfies the curve equation. The call is handed the tables
  // the good curve was built with, so keep it after the last use of that curve.
  EXPECT_FALSE(ec_curve_build(bad, *tables, n("P").data(), n("A").data(), n("B").data(),
                              n("Q").data(), n("Gx").data(), plus(n("Gy"), 1).data()));
}

// The edge cases, each a mutation of one valid record of the set.
struct edge_case {
  const char* name;
  // Gets the set and a workspace already on it, and returns the code to compare with expected. A
  // case may also make checks of its own on the way.
  std::function<int(const set_data&, const ec_workspace*)> run;
  int expected;
};

// Verifies record 0 with the given r and s and, if passed, another point or digest. What is not
// replaced stays valid, so the result can be put down to the replaced value.
int verify_with(const set_data& s, const ec_workspace* ws, const bytes& r, const bytes& sig_s,
                const bytes* point = nullptr, const bytes* digest = nullptr) {
  const test_vector& v = s.records[0];
  const bytes sig = concat(r, sig_s);
  const bytes pub = point != nullptr ? *point : v.bytes("Public");
  const bytes dg = digest != nullptr ? *digest : v.bytes("Digest");
  return ec_verify(dg.data(), sig.data(), pub.data(), ws);
}
bytes sig_r(const set_data& s) { return first(s.records[0].bytes("Signature")); }
bytes sig_s(const set_data& s) { return second(s.records[0].bytes("Signature")); }
bytes pub_x(const set_data& s) { return first(s.records[0].bytes("Public")); }
bytes pub_y(const set_data& s) { return second(s.records[0].bytes("Public")); }

// The nonce comes before the key here. ec_sign treats them differently: a key equal to q is
// refused with EC_ERR_RANGE, while a nonce equal to q is reduced to 0 and gives EC_ERR_ZERO.
int sign_with(const set_data& s, const ec_workspace* ws, const bytes& k, const bytes& d) {
  std::uint8_t sig[64];
  return ec_sign(sig, s.records[0].bytes("Digest").data(), k.data(), d.data(), ws);
}
int agree_with(const set_data& s, const ec_workspace* ws, const bytes& point, const bytes& ukm) {
  std::uint8_t out[64];
  const int r = ec_key_agreement(out, s.records[0].bytes("D").data(), point.data(), ukm.data(), ws);
  if (r != EC_OK) {
    // out is never initialised here, so these zeros must have been written by ec_key_agreement: a
    // refused agreement may not leave part of a result behind.
    EXPECT_EQ(bytes(out, out + 64), bytes(64, 0));
  }
  return r;
}

// Values are taken at both sides of each limit. ec_verify refuses r or s outside 1..q-1 and points
// that do not load with EC_OUT_OF_RANGE, before any multiplication; r = q - 1 is just inside and
// must come out as EC_WRONG. s = q + 1 shows that s is refused, not reduced to 1.
const edge_case edge_cases[] = {
    {"verify r = 0", [](auto& s, auto ws) { return verify_with(s, ws, zeros(), sig_s(s)); }, EC_OUT_OF_RANGE},
    {"verify s = 0", [](auto& s, auto ws) { return verify_with(s, ws, sig_r(s), zeros()); }, EC_OUT_OF_RANGE},
    {"verify r = q", [](auto& s, auto ws) { return verify_with(s, ws, s.q, sig_s(s)); }, EC_OUT_OF_RANGE},
    {"verify s = q", [](auto& s, auto ws) { return verify_with(s, ws, sig_r(s), s.q); }, EC_OUT_OF_RANGE},
    {"verify s = q + 1", [](auto& s, auto ws) { return verify_with(s, ws, sig_r(s), plus(s.q, 1)); }, EC_OUT_OF_RANGE},
    {"verify r = q - 1 (in range, wrong)",
     [](auto& s, auto ws) { return verify_with(s, ws, minus_one(s.q), sig_s(s)); }, EC_WRONG},
    {"verify s + 1", [](auto& s, auto ws) { return verify_with(s, ws, sig_r(s), plus(sig_s(s), 1)); }, EC_WRONG},
    {"verify Q with x = p",
     [](auto& s, auto ws) { const bytes q = concat(s.p, pub_y(s)); return verify_with(s, ws, sig_r(s), sig_s(s), &q); },
     EC_OUT_OF_RANGE},
    {"verify Q off the curve",
     [](auto& s, auto ws) { const bytes q = concat(pub_x(s), plus(pub_y(s), 1)); return verify_with(s, ws, sig_r(s), sig_s(s), &q); },
     EC_OUT_OF_RANGE},
    {"verify Q = (0, 0)",
     [](auto& s, auto ws) { const bytes q(64, 0); return verify_with(s, ws, sig_r(s), sig_s(s), &q); }, EC_OUT_OF_RANGE},
    {"verify with -Q",
     [](auto& s, auto ws) {
       // (x, p - y): on the curve, but the other key.
       bytes y = s.p;
       const bytes py = pub_y(s);
       unsigned borrow = 0;
       for (int i = 0; i < 32; ++i) {
         // Subtraction byte by byte from the low end: 0x10 - 0x20 = -16 is stored as 0xF0 and
         // borrows 1 from the next byte.
         const int d = y[i] - py[i] - static_cast<int>(borrow);
         y[i] = static_cast<std::uint8_t>(d);
         borrow = d < 0;
       }
       const bytes q = concat(pub_x(s), y);
       return verify_with(s, ws, sig_r(s), sig_s(s), &q);
     },
     EC_WRONG},
    {"sign d = q", [](auto& s, auto ws) { return sign_with(s, ws, s.records[0].bytes("K"), s.q); }, EC_ERR_RANGE},
    {"sign k = q", [](auto& s, auto ws) { return sign_with(s, ws, s.q, s.records[0].bytes("D")); }, EC_ERR_ZERO},
    {"sign k = 0", [](auto& s, auto ws) { return sign_with(s, ws, zeros(), s.records[0].bytes("D")); }, EC_ERR_ZERO},
    {"sign digest 0 and q as digest 1",
     [](auto& s, auto ws) {
       // Records 4..6 share key and nonce with digests 0, q and 1.
       for (std::size_t i = 4; i < 7; ++i) {
         // ec_sign replaces a digest that is 0 modulo q by 1. Digest 0 does so directly and digest
         // q after its reduction, so all three records must give the signature of record 6.
         const test_vector& v = s.records[i];
         std::uint8_t sig[64];
         EXPECT_EQ(ec_sign(sig, v.bytes("Digest").data(), v.bytes("K").data(), v.bytes("D").data(), ws), EC_OK);
         EXPECT_EQ(bytes(sig, sig + 64), s.records[6].bytes("Signature")) << v.get("Name");
         EXPECT_EQ(ec_verify(v.bytes("Digest").data(), sig, v.bytes("Public").data(), ws), EC_OK);
       }
       // The checks are made above; 0 just matches the expected column.
       return 0;
     },
     0},
    {"base multiple k = q", [](auto& s, auto ws) { int r; public_key(s.q, ws, &r); return r; }, EC_ERR_RANGE},
    {"base multiple k = 0", [](auto&, auto ws) { int r; public_key(zeros(), ws, &r); return r; }, EC_ERR_ZERO},
    {"base multiple k = q - 1 is -G",
     [](auto& s, auto ws) {
       int r;
       // q G is the point at infinity, so (q - 1) G = -G: the same x as G, and a y that is p minus
       // G's.
       const bytes point = public_key(minus_one(s.q), ws, &r);
       EXPECT_EQ(first(point), first(s.g));
       // y + y_G = p
       const bytes y = second(point), gy = second(s.g);
       bytes sum(32);
       unsigned carry = 0;
       for (int i = 0; i < 32; ++i) {
         // Both coordinates are plain numbers between 0 and p, so their sum is p itself, which
         // fits in 32 bytes, and can be compared without a reduction.
         const unsigned t = y[i] + gy[i] + carry;
         sum[i] = static_cast<std::uint8_t>(t);
         carry = t >> 8;
       }
       EXPECT_EQ(sum, s.p);
       return r;
     },
     EC_OK},
    {"agree Q with x = p", [](auto& s, auto ws) { return agree_with(s, ws, concat(s.p, pub_y(s)), plus(zeros(), 1)); }, EC_ERR_POINT},
    {"agree Q off the curve",
     [](auto& s, auto ws) { return agree_with(s, ws, concat(pub_x(s), plus(pub_y(s), 1)), plus(zeros(), 1)); }, EC_ERR_POINT},
    {"agree ukm = 0", [](auto& s, auto ws) { return agree_with(s, ws, s.records[0].bytes("Public"), zeros()); }, EC_ERR_ZERO},
    {"agree ukm = q", [](auto& s, auto ws) { return agree_with(s, ws, s.records[0].bytes("Public"), s.q); }, EC_ERR_ZERO},
};

// Runs every case on all five sets. The cases get the workspace as const, so one holder serves a
// whole set.
TEST(EcEdgeCases, Table) {
  for (const set_data& s : all_sets()) {
    workspace_holder w(s.set);
    for (const edge_case& c : edge_cases) {
      SCOPED_TRACE(std::string("set ") + std::to_string(s.set) + ": " + c.name);
      EXPECT_EQ(c.run(s, w.ws), c.expected);
    }
  }
}

TEST(EcParams, ByNameComparesTheTerminatingZeroToo) {
  const std::string a = "id-GostR3410-2001-CryptoPro-A-ParamSet";
  const std::string xa = "id-GostR3410-2001-CryptoPro-XchA-ParamSet";
  const std::string xb = "id-GostR3410-2001-CryptoPro-XchB-ParamSet";
  const std::string c = "id-GostR3410-2001-CryptoPro-C-ParamSet";
  // length counts the terminating zero. The name for set 1 has 38 characters, so 39 matches, while
  // 38 leaves the zero out and fails. A failed lookup returns 1 and still writes set 2.
  struct name_case {
    const std::string* name;
    std::size_t length;
    int result, set;
  } cases[] = {
      {&a, 39, 0, 1},  {&a, 38, 1, 2},  {&c, 39, 0, 3}, {&xa, 42, 0, 4},
      {&xa, 41, 1, 2}, {&xb, 42, 0, 5}, {&xb, 43, 1, 2}, {&a, 0, 1, 2},
  };
  for (const name_case& nc : cases) {
    // Not a set number, so a lookup that left set unwritten would show up in the comparison below.
    int set = -1;
    // c_str() gives the terminating zero; length 43 reads one byte past it,
    // inside the buffer below.
    std::string buffer = *nc.name;
    buffer.push_back('\0');
    buffer.push_back('x');
    EXPECT_EQ(ec_params_by_name(buffer.data(), nc.length, &set), nc.result) << *nc.name << " " << nc.length;
    EXPECT_EQ(set, nc.set) << *nc.name << " " << nc.length;
  }
  for (int set = 1; set <= 5; ++set) {
    int found = 0;
    const char* name = ec_params_name(set);
    ASSERT_NE(name, nullptr);
    // The name of every set must lead back to the same set, again with the zero counted by the +
    // 1.
    EXPECT_EQ(ec_params_by_name(name, std::strlen(name) + 1, &found), 0);
    EXPECT_EQ(found, set);
  }
}

TEST(EcWorkspace, SizesSelectionAndReduction) {
  // The extra byte leaves a full EC_WORKSPACE_MIN_SIZE after buffer + 1. As buffer is aligned to
  // 8, that start is odd, so the minimum size must include room for moving up to an aligned
  // address.
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE + 1];
  EXPECT_EQ(ec_workspace_init(buffer, EC_WORKSPACE_MIN_SIZE - 1), nullptr);
  // Any alignment of the caller's buffer.
  ec_workspace* ws = ec_workspace_init(buffer + 1, EC_WORKSPACE_MIN_SIZE);
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(ws->set, 2);
  // 0 and 6 are the neighbours of the valid range 1..5. Neither may disturb the set chosen at
  // initialisation.
  EXPECT_EQ(ec_params_select(0, ws), EC_ERR_SET);
  EXPECT_EQ(ec_params_select(6, ws), EC_ERR_SET);
  EXPECT_EQ(ws->set, 2);
  // The reductions below use the q of set 3, so the workspace has to be on the same set.
  ASSERT_EQ(ec_params_select(3, ws), EC_OK);

  std::uint8_t point_buffer[EC_POINT_MIN_SIZE];
  EXPECT_EQ(ec_point_init(point_buffer, EC_POINT_MIN_SIZE - 1), nullptr);
  EXPECT_NE(ec_point_init(point_buffer, EC_POINT_MIN_SIZE), nullptr);

  const set_data& s = set_of(3);
  // One byte more than a number, as a guard against writes past its end.
  std::uint8_t number[EC_NUMBER_SIZE + 1];
  EXPECT_EQ(bn_load_mod_order(number, EC_NUMBER_SIZE - 1, s.q.data(), ws), 1);
  // The three sides of the limit: q gives 0, q + 7 gives 7, and q - 1 is already reduced and stays
  // as it is.
  struct load_case {
    bytes in, out;
  } loads[] = {{s.q, zeros()}, {plus(s.q, 7), plus(zeros(), 7)}, {minus_one(s.q), minus_one(s.q)}};
  for (const load_case& l : loads) {
    // The non-zero fill proves that bytes 32 to 39 are really cleared by the load and did not just
    // happen to be zero.
    std::memset(number, 0xAA, sizeof number);
    ASSERT_EQ(bn_load_mod_order(number, EC_NUMBER_SIZE, l.in.data(), ws), 0);
    EXPECT_EQ(bytes(number, number + 32), l.out);
    EXPECT_EQ(bytes(number + 32, number + 40), bytes(8, 0));
    EXPECT_EQ(number[40], 0xAA);  // nothing past the number
  }
  bn_zero(number);
  EXPECT_EQ(bytes(number, number + 40), bytes(40, 0));
  ec_workspace_release(ws);
}

// A stand-in for the record integrity value: any function of all bytes does.
std::uint32_t test_record_check(const std::uint8_t* data, std::size_t length) {
  std::uint32_t h = 2166136261u;
  // The multiplication after each xor makes the value depend on the order of the bytes too.
  // Unsigned overflow wraps, which is well defined.
  for (std::size_t i = 0; i < length; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

TEST(EcVerifyDigest, RecordIntegrityAndLayout) {
  const set_data& s = set_of(1);
  const test_vector& v = s.records[0];
  std::uint8_t record[EC_RECORD_SIZE] = {};
  // Fills the bytes outside the fields set below with a pattern, so that they count in the check
  // value as well.
  for (std::size_t i = 0; i < EC_RECORD_SIZE; ++i) record[i] = static_cast<std::uint8_t>(i * 7);
  std::memcpy(record + EC_RECORD_X, first(v.bytes("Public")).data(), 32);
  std::memcpy(record + EC_RECORD_Y, second(v.bytes("Public")).data(), 32);
  record[EC_RECORD_SET_LETTER] = 'A';
  // The check covers the record with its own field at zero. ec_verify_digest clears the field in
  // its copy in the same way, so it must be zero before the value is computed.
  std::memset(record + EC_RECORD_CHECK, 0, 4);
  const std::uint32_t check = test_record_check(record, sizeof record);
  // Low byte first, as ec_verify_digest reads it: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) record[EC_RECORD_CHECK + i] = static_cast<std::uint8_t>(check >> (8 * i));

  const bytes digest = v.bytes("Digest"), sig = v.bytes("Signature");
  EXPECT_EQ(ec_verify_digest(record, digest.data(), sig.data(), 1, test_record_check), 0);
  // With the letter set, a missing check function is a failure, not a reason to skip the check.
  EXPECT_EQ(ec_verify_digest(record, digest.data(), sig.data(), 1, nullptr), 1);
  bytes bad_sig = sig;
  // Byte 40 lies in the second half, so s is altered and r is left alone.
  bad_sig[40] ^= 1;
  EXPECT_EQ(ec_verify_digest(record, digest.data(), bad_sig.data(), 1, test_record_check), 1);
  const bytes r_is_q = concat(s.q, second(sig));
  EXPECT_EQ(ec_verify_digest(record, digest.data(), r_is_q.data(), 1, test_record_check), 1);
  EXPECT_EQ(ec_verify_digest(record, digest.data(), sig.data(), 7, test_record_check), 1);

  // An altered record fails the check while the letter is set, and is not
  // checked once the letter is zero. Bytes outside Q do not matter then.
  record[200] ^= 1;
  EXPECT_EQ(ec_verify_digest(record, digest.data(), sig.data(), 1, test_record_check), 1);
  // This turns the check off: the record altered above passes again, even without a check
  // function.
  record[EC_RECORD_SET_LETTER] = 0;
  EXPECT_EQ(ec_verify_digest(record, digest.data(), sig.data(), 1, test_record_check), 0);
  EXPECT_EQ(ec_verify_digest(record, digest.data(), sig.data(), 1, nullptr), 0);
  // The same signature on set 4 (curve A) and set 2.
  EXPECT_EQ(ec_verify_digest(record, digest.data(), sig.data(), 4, nullptr), 0);
  // Set 2 is another curve. The wrapper returns 1 both for a refused point and for a wrong
  // signature, so this does not tell which one it was.
  EXPECT_EQ(ec_verify_digest(record, digest.data(), sig.data(), 2, nullptr), 1);
}

// Scripted random source: hands out the given strings in turn, then fails.
struct scripted_random {
  std::vector<bytes> draws;
  std::size_t next = 0;
  static int fill(void* context, std::uint8_t* out, std::size_t length) {
    auto* self = static_cast<scripted_random*>(context);
    // A non-zero return means failure to ec_random_scalar, which then stops drawing. next counts
    // only the strings handed out.
    if (self->next >= self->draws.size() || length != 32) return 1;
    std::memcpy(out, self->draws[self->next++].data(), 32);
    return 0;
  }
};

TEST(EcRandomScalar, RejectsZeroAndValuesFromQUp) {
  workspace_holder w(3);
  const set_data& s = set_of(3);
  const bytes good = minus_one(s.q);
  // The first four draws (0, q, 2^256 - 1 and q + 1) must be refused; q - 1 is the largest value
  // allowed. That makes five draws in all.
  scripted_random source{{zeros(), s.q, bytes(32, 0xFF), plus(s.q, 1), good}};
  std::uint8_t out[32];
  ASSERT_EQ(ec_random_scalar(out, scripted_random::fill, &source, w.ws), EC_OK);
  EXPECT_EQ(bytes(out, out + 32), good);
  EXPECT_EQ(source.next, 5u);

  // q is refused, then the script is empty and the source fails. out held q at that point and must
  // come back as zeros.
  scripted_random failing{{s.q}};
  EXPECT_EQ(ec_random_scalar(out, scripted_random::fill, &failing, w.ws), EC_ERR_RANDOM);
  EXPECT_EQ(bytes(out, out + 32), zeros());
  // 200 strings are more than the 128 attempts allowed, so it is the attempt limit that ends the
  // loop here, not the end of the script.
  scripted_random stuck{std::vector<bytes>(200, bytes(32, 0xFF))};
  EXPECT_EQ(ec_random_scalar(out, scripted_random::fill, &stuck, w.ws), EC_ERR_RANDOM);
  EXPECT_EQ(stuck.next, 128u);
}

TEST(EcSelfTest, PassesAndNamesEachMismatch) {
  EXPECT_EQ(ec_self_test(), 0);
  // Each of the nine expected values altered in turn.
  for (int set = 0; set < 3; ++set) {
    for (int field = 0; field < 3; ++field) {
      // A fresh copy each time, so that exactly one expected value is wrong; e and target point
      // into this copy.
      ec_self_test_vector v = ec_self_test_data;
      ec_self_test_expected& e = v.sets[set];
      std::uint8_t* target = field == 0 ? e.public_key : field == 1 ? e.signature : e.shared;
      target[63] ^= 0x01;
      // test_set numbers the mismatches from 1, hence 1002 for field 0. Set index 2 with field 1
      // gives 1002 + 8 + 1 = 1011, a wrong signature on set 3.
      EXPECT_EQ(ec_self_test_with(v), 1002 + 4 * set + field) << "set " << set + 1 << " field " << field;
    }
  }
  // A failed operation: a key that is 0 modulo q of curve A.
  ec_self_test_vector v = ec_self_test_data;
  // bn_load_mod_order reduces this key to 0, which ec_scalar_mul_base refuses. Set 1 runs first,
  // so its code 1001 is returned and the other sets are not tried.
  std::memcpy(v.key, set_of(1).q.data(), 32);
  EXPECT_EQ(ec_self_test_with(v), 1001);
  // A nonce of 0 fails the signing of set 1.
  v = ec_self_test_data;
  std::memset(v.nonce, 0, 32);
  EXPECT_EQ(ec_self_test_with(v), 1001);
}

}  // namespace
