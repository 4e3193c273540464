// Certificates and CRLs of the GOST PKI that OpenSSL's engine made in the
// build tree (testing/gost_pki), read by the library, by OpenSSL and by
// Botan: a certificate decoded and queried (serial, common name, key bytes)
// and freed; a certificate's to-be-signed part encoded afresh; a CRL of
// 100,000 entries decoded and freed; and the lookup of a serial it does not
// list (OpenSSL's first lookup in a freshly decoded CRL, which sorts it).
// Throughput is counted in bytes of the DER read per second. The CRL
// benchmarks warm up first: the first tree of 100,000 entries pays for the
// heap's growth, which is not what is measured.
#include <benchmark/benchmark.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <botan/pkix_types.h>
#include <botan/x509_crl.h>
#include <botan/x509cert.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"

namespace {

using bytes = std::vector<std::uint8_t>;

bytes read_pki(const char* name) {
  std::ifstream in(std::string(ZARN_GOST_PKI_DIR) + "/" + name, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const bytes& user_certificate() {
  static const bytes der = read_pki("user_A.der");
  return der;
}

const bytes& large_crl() {
  static const bytes der = read_pki("crl_large.der");
  return der;
}

void processed(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

const uint8_t kCommonName[] = {3, 0x55, 0x04, 0x03};

// The common name's value from the subject: the first entry of that type.
bool our_common_name(const X509Name* subject, uint8_t* value, uint32_t* size) {
  uint32_t rdns = 0;
  GetX509NameRdnCount(subject, &rdns);
  for (uint32_t r = 0; r < rdns; ++r) {
    uint8_t type[16], string_type;
    uint32_t type_size = sizeof type, value_size = *size;
    if (GetX509NameEntry(subject, r, 0, value, &value_size, &string_type, type, &type_size) == 0 &&
        type_size == sizeof kCommonName && std::memcmp(type, kCommonName, type_size) == 0) {
      *size = value_size;
      return true;
    }
  }
  return false;
}

void cert_decode_query_core(benchmark::State& state) {
  bytes der = user_certificate();
  for (auto _ : state) {
    Certificate* certificate = nullptr;
    X509Name* subject = nullptr;
    uint8_t serial[32], name[256], key[128];
    uint32_t serial_size = sizeof serial, name_size = sizeof name, key_size = sizeof key;
    if (DecodeCertificate(der.data(), static_cast<uint32_t>(der.size()), &certificate) != 0 ||
        GetCertificateSerialNumber(certificate, serial, &serial_size) != 0 ||
        GetCertificateSubject(certificate, &subject) != 0 || !our_common_name(subject, name, &name_size) ||
        GetCertificatePublicKey(certificate, key, &key_size) != 0) {
      state.SkipWithError("query failed");
      break;
    }
    benchmark::DoNotOptimize(serial);
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(key);
    FreeCertificate(certificate);
  }
  processed(state, der.size());
}

void cert_decode_query_openssl(benchmark::State& state) {
  const bytes& der = user_certificate();
  for (auto _ : state) {
    const unsigned char* at = der.data();
    X509* certificate = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
    if (certificate == nullptr) {
      state.SkipWithError("d2i_X509 failed");
      break;
    }
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    const X509_NAME* subject = X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    const ASN1_STRING* name = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(certificate);
    benchmark::DoNotOptimize(ASN1_STRING_get0_data(serial));
    benchmark::DoNotOptimize(ASN1_STRING_get0_data(name));
    benchmark::DoNotOptimize(key->data);
    X509_free(certificate);
  }
  processed(state, der.size());
}

void cert_decode_query_botan(benchmark::State& state) {
  const bytes& der = user_certificate();
  for (auto _ : state) {
    Botan::X509_Certificate certificate(der);
    const std::vector<uint8_t> serial = certificate.serial_number();
    const std::string name = certificate.subject_dn().get_first_attribute("CN");
    const std::vector<uint8_t> key = certificate.subject_public_key_bitstring();
    benchmark::DoNotOptimize(serial.data());
    benchmark::DoNotOptimize(name.data());
    benchmark::DoNotOptimize(key.data());
  }
  processed(state, der.size());
}

void cert_tbs_encode_core(benchmark::State& state) {
  bytes der = user_certificate();
  Certificate* certificate = nullptr;
  if (DecodeCertificate(der.data(), static_cast<uint32_t>(der.size()), &certificate) != 0) {
    state.SkipWithError("DecodeCertificate failed");
    return;
  }
  bytes tbs(der.size());
  for (auto _ : state) {
    uint32_t size = static_cast<uint32_t>(tbs.size());
    if (GetCertificateToBeSignedPart(certificate, tbs.data(), &size) != 0) {
      state.SkipWithError("GetCertificateToBeSignedPart failed");
      break;
    }
    benchmark::DoNotOptimize(tbs.data());
  }
  FreeCertificate(certificate);
  processed(state, der.size());
}

void cert_tbs_encode_openssl(benchmark::State& state) {
  const bytes& der = user_certificate();
  const unsigned char* at = der.data();
  X509* certificate = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
  bytes tbs(der.size());
  for (auto _ : state) {
    unsigned char* out = tbs.data();
    if (i2d_re_X509_tbs(certificate, &out) <= 0) {
      state.SkipWithError("i2d_re_X509_tbs failed");
      break;
    }
    benchmark::DoNotOptimize(tbs.data());
  }
  X509_free(certificate);
  processed(state, der.size());
}

void crl100k_decode_core(benchmark::State& state) {
  const bytes& der = large_crl();
  for (auto _ : state) {
    X509Crl* crl = nullptr;
    if (DecodeX509Crl(der.data(), static_cast<uint32_t>(der.size()), &crl) != 0) {
      state.SkipWithError("DecodeX509Crl failed");
      break;
    }
    FreeX509Crl(crl);
  }
  processed(state, der.size());
}

void crl100k_decode_openssl(benchmark::State& state) {
  const bytes& der = large_crl();
  for (auto _ : state) {
    const unsigned char* at = der.data();
    X509_CRL* crl = d2i_X509_CRL(nullptr, &at, static_cast<long>(der.size()));
    if (crl == nullptr) {
      state.SkipWithError("d2i_X509_CRL failed");
      break;
    }
    X509_CRL_free(crl);
  }
  processed(state, der.size());
}

void crl100k_decode_botan(benchmark::State& state) {
  const bytes& der = large_crl();
  for (auto _ : state) {
    Botan::X509_CRL crl(der);
    benchmark::DoNotOptimize(&crl);
  }
  processed(state, der.size());
}

// A serial the large CRL does not list (its serials are 8 or 9 bytes).
const uint8_t kAbsentSerial[] = {0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01};

// The walk keeps nothing between calls: every lookup is a first one, so it
// is measured as Botan's is, call after call on one decoded CRL.
void crl100k_lookup_core(benchmark::State& state) {
  const bytes& der = large_crl();
  X509Crl* crl = nullptr;
  X509Name* issuer = nullptr;
  if (DecodeX509Crl(der.data(), static_cast<uint32_t>(der.size()), &crl) != 0 ||
      GetX509CrlIssuer(crl, &issuer) != 0) {
    state.SkipWithError("DecodeX509Crl failed");
    return;
  }
  for (auto _ : state) {
    uint32_t index = 0;
    if (FindX509CrlFind(crl, issuer, kAbsentSerial, sizeof kAbsentSerial, &index) != 322) {
      state.SkipWithError("FindX509CrlFind found it");
      break;
    }
  }
  FreeX509Crl(crl);
  processed(state, der.size());
}

// OpenSSL sorts the entries on its first lookup and searches them after:
// the first lookup of each freshly decoded CRL is measured.
void crl100k_lookup_openssl(benchmark::State& state) {
  const bytes& der = large_crl();
  ASN1_INTEGER* serial = ASN1_INTEGER_new();
  ASN1_STRING_set(serial, kAbsentSerial, sizeof kAbsentSerial);
  for (auto _ : state) {
    state.PauseTiming();
    const unsigned char* at = der.data();
    X509_CRL* crl = d2i_X509_CRL(nullptr, &at, static_cast<long>(der.size()));
    state.ResumeTiming();
    X509_REVOKED* entry = nullptr;
    const int found = X509_CRL_get0_by_serial(crl, &entry, serial);
    state.PauseTiming();
    X509_CRL_free(crl);
    state.ResumeTiming();
    if (found != 0) {
      state.SkipWithError("X509_CRL_get0_by_serial found it");
      break;
    }
  }
  ASN1_INTEGER_free(serial);
  processed(state, der.size());
}

// Botan looks up certificates: one of the CA's, with the absent serial.
void crl100k_lookup_botan(benchmark::State& state) {
  const bytes& der = large_crl();
  const Botan::X509_CRL crl(der);
  Botan::X509_Certificate model(read_pki("user_A.der"));
  // Botan compares the serial and the issuer of a certificate it is given;
  // the committed user's issuer is the CRL's, its serial one not listed.
  if (crl.is_revoked(model)) state.SkipWithError("listed");
  for (auto _ : state) benchmark::DoNotOptimize(crl.is_revoked(model));
  processed(state, der.size());
}

}  // namespace

BENCHMARK(cert_decode_query_core)->Name("cert_decode_query:core")->Unit(benchmark::kMicrosecond);
BENCHMARK(cert_decode_query_openssl)->Name("cert_decode_query:openssl")->Unit(benchmark::kMicrosecond);
BENCHMARK(cert_decode_query_botan)->Name("cert_decode_query:botan")->Unit(benchmark::kMicrosecond);
BENCHMARK(cert_tbs_encode_core)->Name("cert_tbs_encode:core")->Unit(benchmark::kMicrosecond);
BENCHMARK(cert_tbs_encode_openssl)->Name("cert_tbs_encode:openssl")->Unit(benchmark::kMicrosecond);
BENCHMARK(crl100k_decode_core)->Name("crl100k_decode:core")->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(2);
BENCHMARK(crl100k_decode_openssl)->Name("crl100k_decode:openssl")->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(2);
BENCHMARK(crl100k_decode_botan)->Name("crl100k_decode:botan")->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(2);
BENCHMARK(crl100k_lookup_core)->Name("crl100k_lookup:core")->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(2);
BENCHMARK(crl100k_lookup_openssl)->Name("crl100k_lookup:openssl")->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(2);
BENCHMARK(crl100k_lookup_botan)->Name("crl100k_lookup:botan")->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(2);
