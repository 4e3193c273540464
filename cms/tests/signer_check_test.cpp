// One signer of a CMS signature read for checking and its signature
// checked with a certificate of a list, over signatures made by OpenSSL's
// GOST engine (testing/gost_pki/make_cms_check.sh): attached, detached,
// PEM, a second signer added by -resign, signers without signed
// attributes, a content over 8192 bytes; attributes edited through the
// ASN.1 library; plain signatures whose signer is known by its public key,
// checked through a build of the core that offers level 74.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/tests/check_fixture.h"
#include "platform/library.h"

namespace {

using cms_test::chain_file;
using cms_test::hash_of;
using cms_test::ReadOptions;
using cms_test::SignerRead;

// Holds the content the signatures were made over and two digests, the true one and one of the
// single byte 'x' that matches no content used here. They are members so that the pointers put
// into ReadOptions stay valid through the whole test.
class SignerCheck : public cms_test::ChainFixture {
 protected:
  const std::vector<uint8_t> content_ = chain_file("content.txt");
  const std::vector<uint8_t> content_hash_ = hash_of(content_);
  const std::vector<uint8_t> other_hash_ = hash_of({'x'});
};

// Picks the digest handed to the reader: none passes a null pointer, so the reader has only what
// the signature carries to go by.
enum class Hash { none, content, other };
// What the signature was made over, as the reader must hand it back: the encoded attributes, or
// the content itself where the signer has none. Rows with none fail to read, so their signed bytes
// are not looked at.
enum class Signed { attributes, content, none };

TEST_F(SignerCheck, OpensslSignersReadWithTheirDigestsHeldAgainstTheData) {
  struct Case {
    const char* file;
    uint32_t signer;
    Hash hash;
    uint32_t capacity;
    int result;
    // Compared only on result 0; the failing rows hold a plain 0 here.
    uint8_t serial;
    Signed signed_bytes;
  };
  // The results follow from what is at hand. An attached content needs no digest, a detached one
  // answers 316 without it, and a digest of other data answers 324 in both forms.
  // check_noattr_detached.p7s answers 316 even with the right digest: its signer signed the
  // content itself, and a digest cannot give those bytes back. Signer 3 of two answers 315.
  const Case cases[] = {
      {"one_attached.p7s", 1, Hash::none, 8192, 0, 0x11, Signed::attributes},
      {"one_attached.p7s", 1, Hash::content, 8192, 0, 0x11, Signed::attributes},
      {"one_attached.p7s", 1, Hash::other, 8192, 324, 0, Signed::none},
      {"one_detached.p7s", 1, Hash::content, 8192, 0, 0x11, Signed::attributes},
      // A detached signature with no data: its own digest never stands in.
      {"one_detached.p7s", 1, Hash::none, 8192, 316, 0, Signed::none},
      {"one_detached.p7s", 1, Hash::other, 8192, 324, 0, Signed::none},
      {"two_attached_pem.p7s", 2, Hash::none, 8192, 0, 0x12, Signed::attributes},
      {"two_detached.p7s", 2, Hash::content, 8192, 0, 0x12, Signed::attributes},
      {"check_resigned.p7s", 2, Hash::none, 8192, 0, 0x12, Signed::attributes},
      {"check_detached_pem.p7s", 1, Hash::content, 8192, 0, 0x11, Signed::attributes},
      {"check_noattr_attached.p7s", 1, Hash::none, 8192, 0, 0x11, Signed::content},
      {"check_noattr_attached.p7s", 1, Hash::other, 8192, 324, 0, Signed::none},
      {"check_noattr_detached.p7s", 1, Hash::content, 8192, 316, 0, Signed::none},
      {"two_attached.p7s", 3, Hash::none, 8192, 315, 0, Signed::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " signer " + std::to_string(c.signer) + " hash " +
                 std::to_string(static_cast<int>(c.hash)));
    ReadOptions options;
    options.signer = c.signer;
    options.hash = c.hash == Hash::content ? &content_hash_ : c.hash == Hash::other ? &other_hash_ : nullptr;
    options.signed_capacity = c.capacity;
    SignerRead read;
    cms_test::read_signer(chain_file(c.file), options, read);
    // Fatal for the test, since the outputs below have a meaning only for the expected result.
    ASSERT_EQ(read.result, c.result);
    // The SignedData is handed over on 0 and on 324 alone.
    EXPECT_EQ(read.signed_data != nullptr, c.result == 0 || c.result == 324);
    // The certificate list comes with the SignedData, so a caller that was handed no SignedData
    // must not be left holding a list either.
    if (read.signed_data == nullptr) {
      EXPECT_EQ(read.certificates, nullptr);
    }
    if (c.result != 0) continue;
    // Holds for the rows that passed no digest too: there the reader has to come to the content's
    // digest by itself.
    EXPECT_EQ(std::vector<uint8_t>(read.hash, read.hash + 32), content_hash_);
    // The serial tells which signer was read: 0x11 for the first, 0x12 for the second. Its length
    // is asserted first, so serial[0] is known to be filled.
    ASSERT_EQ(read.serial_length, 1u);
    EXPECT_EQ(read.serial[0], c.serial);
    // These signers are named by issuer and serial, so the key identifier stays empty and the
    // issuer is set.
    EXPECT_EQ(read.key_id_length, 0u);
    EXPECT_NE(read.issuer, nullptr);
    EXPECT_EQ(read.signature_length, 64u);
    // openssl carries the signers' certificates and the intermediate.
    const bool two_signers = std::string(c.file).find("two_") == 0 || std::string(c.file) == "check_resigned.p7s";
    // The list is the whole signature's, not the chosen signer's: one signer and the intermediate
    // make 2, two signers and the intermediate make 3, whichever of the two was read.
    // check_resigned.p7s is named apart because its name lacks the prefix.
    EXPECT_EQ(GetSizeNodeList(read.certificates), two_signers ? 3 : 2);
    if (c.signed_bytes == Signed::content) {
      EXPECT_EQ(read.signed_bytes, content_);
      // The signing time is itself a signed attribute, so a signer without attributes leaves it
      // all zeros.
      EXPECT_EQ(cms_test::time_text(read.signing_time), "0000-00-00 00:00:00");
    } else {
      ASSERT_FALSE(read.signed_bytes.empty());
      // Inside the signature the attributes stand under the context tag 0xA0, but the signature is
      // computed with the SET tag. The first byte therefore shows that the reader put the tag
      // back; with 0xA0 left there no signature would check.
      EXPECT_EQ(read.signed_bytes[0], 0x31);  // the SET OF the signed attributes
      // Only the year is compared, because the rest is the moment the fixture was signed. Fixtures
      // signed in another year need this prefix changed.
      EXPECT_EQ(cms_test::time_text(read.signing_time).substr(0, 4), "2026");
    }
  }
}

TEST_F(SignerCheck, SignedBytesOfASignerWithoutAttributesTakeTheContentsSize) {
  const std::vector<uint8_t> large = chain_file("check_large.bin");
  // The first case expects 8192 bytes to be too few, which only a content larger than that can
  // show.
  ASSERT_GT(large.size(), 8192u);
  struct Case {
    uint32_t capacity;  // 0: the size query
    int result;
  };
  // The three steps of a caller: a buffer that is too small answers 49, the size query answers 0,
  // and a buffer of exactly the reported size is filled.
  for (const Case& c : {Case{8192, 49}, Case{0, 0}, Case{static_cast<uint32_t>(large.size()), 0}}) {
    SCOPED_TRACE(c.capacity);
    ReadOptions options;
    options.signed_capacity = c.capacity;
    SignerRead read;
    cms_test::read_signer(chain_file("check_large_noattr.p7s"), options, read);
    ASSERT_EQ(read.result, c.result);
    // The needed size is reported in all three cases, the 49 included, so a caller can allocate
    // and ask again.
    EXPECT_EQ(read.signed_length, large.size());
    // The bytes and the digest are compared only where the buffer could hold the content.
    if (c.capacity == large.size()) {
      EXPECT_EQ(read.signed_bytes, large);
      EXPECT_EQ(std::vector<uint8_t>(read.hash, read.hash + 32), hash_of(large));
    }
  }
}

// Takes the digest and time values out of a good signature and puts them back in sets that are
// doubled, cut short, missing or of another type. Only the reading is tested here; no case goes on
// to check the signature.
TEST_F(SignerCheck, MalformedSignedAttributes) {
  const std::vector<uint8_t> base = chain_file("one_attached.p7s");
  const std::vector<cms_test::Attribute> own = cms_test::signed_attributes_of(base);
  std::vector<uint8_t> digest_value, time_value;
  for (const cms_test::Attribute& a : own) {
    if (a.first == cms_test::kMessageDigestOid) digest_value = a.second.at(0);
    if (a.first == cms_test::kSigningTimeOid) time_value = a.second.at(0);
  }
  // 34 is the two-byte OCTET STRING header and the 32 digest bytes. The slices below skip that
  // header by starting at offset 2 and rely on this length for their ends.
  ASSERT_EQ(digest_value.size(), 34u);
  ASSERT_FALSE(time_value.empty());
  // The attributes with the messageDigest's and signing time's values
  // replaced (an empty list drops the attribute).
  auto edited = [&](std::vector<std::vector<uint8_t>> digest, std::vector<std::vector<uint8_t>> time,
                    std::vector<uint8_t> extra = {}) {
    // The content type is present in each edited set and names id-data, so a failure comes from
    // the other attributes.
    std::vector<cms_test::Attribute> attributes = {{cms_test::kContentTypeOid, {{0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                                                                 0xF7, 0x0D, 0x01, 0x07, 0x01}}}};
    if (!time.empty()) attributes.push_back({cms_test::kSigningTimeOid, time});
    if (!digest.empty()) attributes.push_back({cms_test::kMessageDigestOid, digest});
    if (!extra.empty()) attributes.push_back({{3, 0x2A, 0x03, 0x04}, {extra}});
    return cms_test::with_signed_attributes(base, attributes);
  };
  // A 32-byte element taken whole as the digest (no OCTET STRING header).
  std::vector<uint8_t> bare = {0x04, 0x1E};
  // The header 04 1E and 30 digest bytes make 32 in all, just the length of a digest. The same
  // vector is later passed as the expected digest, and it matches only if the reader compares the
  // element whole, header included.
  bare.insert(bare.end(), digest_value.begin() + 2, digest_value.begin() + 32);
  std::vector<uint8_t> short_digest = {0x04, 0x14};
  // 20 bytes of the true digest under a correct header, so nothing but the length is wrong.
  short_digest.insert(short_digest.end(), digest_value.begin() + 2, digest_value.begin() + 22);
  std::vector<uint8_t> long_value = {0x04, 0x82, 0x23, 0x28};
  // 82 announces two length bytes, and 0x2328 is 9000; with the four header bytes the element is
  // 9004 long, over the 8192 limit.
  long_value.resize(4 + 9000, 0x55);

  struct Case {
    const char* name;
    std::vector<uint8_t> cms;
    const std::vector<uint8_t>* hash;
    // Changes the answer for a set without a digest: 323 when the signed bytes are asked for, 0
    // when they are not.
    bool want_signed_bytes;
    // A negative value stands for any failure; the exact code is then left open.
    int result;
  };
  // A wrong count or size of attribute values answers 323, a digest that does not match answers
  // 324. The 20-byte digest belongs to the second kind: it is treated as a mismatch. The first row
  // passes the set through the same editing unchanged, which shows that the editing alone breaks
  // nothing.
  const std::vector<Case> cases = {
      {"unchanged", edited({digest_value}, {time_value}), &content_hash_, true, 0},
      {"bare digest", edited({bare}, {time_value}), &bare, false, 0},
      {"bare digest against the data", edited({bare}, {time_value}), &content_hash_, false, 324},
      {"two digests", edited({digest_value, digest_value}, {time_value}), &content_hash_, true, 323},
      {"two signing times", edited({digest_value}, {time_value, time_value}), &content_hash_, true, 323},
      {"digest of 20 bytes", edited({short_digest}, {time_value}), &content_hash_, true, 324},
      {"a value over 8192 bytes", edited({digest_value}, {time_value}, long_value), &content_hash_, true, 323},
      {"no digest, signed bytes wanted", edited({}, {time_value}), &content_hash_, true, 323},
      {"no digest, nothing more wanted", edited({}, {time_value}), &content_hash_, false, 0},
      {"signing time not a time", edited({digest_value}, {{0x04, 0x01, 0x00}}), &content_hash_, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadOptions options;
    options.hash = c.hash;
    options.want_signed_bytes = c.want_signed_bytes;
    SignerRead read;
    cms_test::read_signer(c.cms, options, read);
    if (c.result < 0) {
      // A signing time of another type has to fail the read, and no SignedData may be handed over
      // with that failure.
      EXPECT_NE(read.result, 0);
      EXPECT_EQ(read.signed_data, nullptr);
    } else {
      EXPECT_EQ(read.result, c.result);
    }
  }
}

TEST_F(SignerCheck, ArgumentsAndOtherContent) {
  std::vector<uint8_t> cms = chain_file("one_attached.p7s");
  std::vector<uint8_t> hash(32);
  CmsSignedData* sd = nullptr;
  X509Name* issuer = nullptr;
  uint8_t serial[100], key_id[100], signature[100];
  uint32_t serial_length = 100, key_id_length = 100, signature_length = 100;
  // The qualifier is needed: inside its own initializer the bare name would mean the new variable,
  // not the fixture's method. The date is one that no result below produces, so the zeros at the
  // end prove that the call wrote there.
  LibraryTime* time = this->time(2000, 1, 1);
  // Keeps the length of the first message. The lambda must not be called once cms is replaced,
  // which is why the last call is written out with the new size.
  const uint32_t n = static_cast<uint32_t>(cms.size());
  auto call = [&](uint32_t signer, uint32_t hash_length, LibraryTime* t, uint8_t* sig) {
    return GetCmsSignatureAndData(signer, cms.data(), n, hash.data(), hash_length, &sd, &issuer, serial,
                                  &serial_length, key_id, &key_id_length, t, nullptr, nullptr, sig, &signature_length,
                                  nullptr);
  };
  // Signers are numbered from 1, so 0 is refused. The other three calls pass a digest that is not
  // 32 bytes long, no place for the signing time, and no signature buffer.
  EXPECT_EQ(call(0, 0, time, signature), 32);
  EXPECT_EQ(call(1, 16, time, signature), 32);
  EXPECT_EQ(call(1, 0, nullptr, signature), 32);
  EXPECT_EQ(call(1, 0, time, nullptr), 32);
  // One look is enough for the four calls, since they share sd and it started as null.
  EXPECT_EQ(sd, nullptr);
  // An id-data ContentInfo is no signature.
  cms = {0x30, 0x0F, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01, 0xA0, 0x02, 0x04, 0x00};
  // The message is well formed: 0x0F is 15, made of 11 bytes of identifier and 4 of an empty
  // content. Only the identifier's last byte, 01 where signed data has 02, makes it the wrong
  // kind, so 314 is about the type and not about the encoding.
  EXPECT_EQ(GetCmsSignatureAndData(1, cms.data(), static_cast<uint32_t>(cms.size()), nullptr, 0, &sd, &issuer, serial,
                                   &serial_length, key_id, &key_id_length, time, nullptr, nullptr, signature,
                                   &signature_length, nullptr),
            314);
  EXPECT_EQ(sd, nullptr);
  // The time is cleared even on this failure, so a caller never reads its old value as a signing
  // time.
  EXPECT_EQ(cms_test::time_text(time), "0000-00-00 00:00:00");
}

// The signer's certificate looked up in lists: the carried ones, files of
// the test's own.
class SignerByChain : public SignerCheck {
 protected:
  ~SignerByChain() override {
    if (found_ != nullptr) CMS_ASN1(FreeCertificate)(found_);
    FreeCertificateChain(files_);
  }
  // Checks the signer r against a list. By default the bytes and the signature are those read from
  // r; either can be replaced to try a damaged copy. With is_buffer 0 the bytes are taken as a
  // digest already made.
  int check(const SignerRead& r, CrlChainNode* list, const LibraryTime* time, int is_buffer = 1,
            const std::vector<uint8_t>* bytes = nullptr, const std::vector<uint8_t>* signature = nullptr) {
    // The certificate found by the last check is owned here, so it is freed before the pointer is
    // used again.
    if (found_ != nullptr) CMS_ASN1(FreeCertificate)(found_);
    found_ = nullptr;
    // A marker the library cannot answer with: it keeps a null name written by the call apart from
    // a name left untouched.
    file_name_ = "unset";
    const std::vector<uint8_t>& b = bytes != nullptr ? *bytes : r.signed_bytes;
    const std::vector<uint8_t> s = signature != nullptr ? *signature
                                                        : std::vector<uint8_t>(r.signature, r.signature + r.signature_length);
    return CheckCmsSignatureByChain(is_buffer, r.issuer, r.serial, r.serial_length, r.key_id, r.key_id_length, time,
                                    b.data(), static_cast<uint32_t>(b.size()), s.data(), static_cast<uint32_t>(s.size()),
                                    list, &found_, &file_name_);
  }
  // Replaces the fixture's list, so a pointer from an earlier load is dead after this call. The
  // caller does not free the result.
  CrlChainNode* load(const std::string& pattern) {
    FreeCertificateChain(files_);
    files_ = nullptr;
    EXPECT_EQ(CreateCertificateOrCrlChainByPath(0, path_of(pattern).c_str(), &files_, 0), 0);
    return files_;
  }
  std::string found_name() const {
    if (file_name_ == nullptr) return "(none)";
    const std::string name = file_name_;
    // Takes either separator. Without one, find_last_of gives npos, and npos + 1 wraps to 0, which
    // keeps the whole name.
    return name.substr(name.find_last_of("\\/") + 1);
  }

  Certificate* found_ = nullptr;
  const char* file_name_ = nullptr;
  CrlChainNode* files_ = nullptr;
};

TEST_F(SignerByChain, CarriedCertificatesVerifyOpensslSigners) {
  struct Case {
    const char* file;
    uint32_t signer;
    const char* certificate;
  };
  // user2's key is on set C, user1's on A: the certificate's own set counts.
  for (const Case& c : {Case{"one_attached.p7s", 1, "user1.der"}, Case{"two_attached.p7s", 2, "user2.der"},
                        Case{"check_noattr_attached.p7s", 1, "user1.der"},
                        Case{"check_resigned.p7s", 2, "user2.der"}}) {
    SCOPED_TRACE(c.file);
    ReadOptions options;
    options.signer = c.signer;
    SignerRead read;
    cms_test::read_signer(chain_file(c.file), options, read);
    ASSERT_EQ(read.result, 0);
    // The date lies within the validity of the signers' certificates, so the result depends on the
    // signature alone and not on the machine's clock.
    ASSERT_EQ(check(read, read.certificates, time(2026, 6, 1)), 0);
    ASSERT_NE(found_, nullptr);
    // Compared byte for byte, as the list also holds the intermediate and perhaps another signer:
    // a true signature must come with the right certificate.
    EXPECT_EQ(cms::certificate_bytes(found_), chain_file(c.certificate));
    // Carried certificates have no file.
    EXPECT_EQ(file_name_, nullptr);
    // A changed byte of the signed bytes or of the signature: 2.
    std::vector<uint8_t> bytes = read.signed_bytes;
    // One bit is flipped in the middle, so the length stays right and only the signature can tell.
    bytes[bytes.size() / 2] ^= 0x01;
    EXPECT_EQ(check(read, read.certificates, time(2026, 6, 1), 1, &bytes), 2);
    std::vector<uint8_t> signature(read.signature, read.signature + read.signature_length);
    signature[5] ^= 0x80;
    EXPECT_EQ(check(read, read.certificates, time(2026, 6, 1), 1, nullptr, &signature), 2);
    // A certificate is handed over only with a true signature; here it was found in the list, yet
    // the failed check leaves none.
    EXPECT_EQ(found_, nullptr);
    // The signed bytes' hash instead of the bytes.
    const std::vector<uint8_t> hash = hash_of(read.signed_bytes);
    // This is the digest of the signed bytes, which for a signer with attributes is not the digest
    // of the content.
    EXPECT_EQ(check(read, read.certificates, time(2026, 6, 1), 0, &hash), 0);
  }
}

TEST_F(SignerByChain, ValidityListsAndArguments) {
  SignerRead read;
  cms_test::read_signer(chain_file("one_attached.p7s"), ReadOptions{}, read);
  ASSERT_EQ(read.result, 0);
  // user1 is valid 2021-01-01 .. 2031-01-01: outside it the signer has
  // expired (329), even though its signature is true.
  struct Case {
    int year;
    int result;
  };
  // The day is 1 June of each year, so 2021 and 2030 fall inside the validity while 2020 and 2032
  // fall before and after it.
  for (const Case& c : {Case{2020, 329}, Case{2021, 0}, Case{2030, 0}, Case{2032, 329}}) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(check(read, read.certificates, time(c.year, 6, 1)), c.result);
    // An expired signer is reported by the code alone, with no certificate handed over.
    EXPECT_EQ(found_ != nullptr, c.result == 0);
  }
  // With no time given the clock decides, here and in the file checks below, so the machine's date
  // has to lie within user1's validity.
  EXPECT_EQ(check(read, read.certificates, nullptr), 0);  // now
  // Files: the name of the node that answered.
  put("inter.der", "a_inter.der");
  // The signer's certificate is the one PEM among DER files, and its prefix makes the answered
  // name differ from the name in the chain's folder.
  put("user1.pem", "b_user1.pem");
  put("root.der", "c_root.der");
  EXPECT_EQ(check(read, load("*.*"), nullptr), 0);
  EXPECT_EQ(found_name(), "b_user1.pem");
  // The intermediate is a certificate, but not the signer's: 326. The file name is still filled
  // in, with the list's one node, so a name alone does not mean that the signer was found.
  EXPECT_EQ(check(read, load("a_inter.der"), nullptr), 326);
  EXPECT_EQ(found_name(), "a_inter.der");
  EXPECT_EQ(check(read, nullptr, nullptr), 326);
  // A signature carrying no certificate finds its signer in the files.
  SignerRead bare;
  ReadOptions options;
  options.hash = &content_hash_;
  cms_test::read_signer(chain_file("check_nocerts.p7s"), options, bare);
  ASSERT_EQ(bare.result, 0);
  // A signature without certificates is read successfully and simply has no list; finding the
  // signer is left to the files.
  EXPECT_EQ(bare.certificates, nullptr);
  EXPECT_EQ(check(bare, load("*.*"), nullptr), 0);

  // 1 means the bytes and 0 their digest; another value is refused before anything is looked up.
  EXPECT_EQ(check(read, read.certificates, nullptr, 2), 32);
  Certificate* out = nullptr;
  const uint8_t* bytes = read.signed_bytes.data();
  const uint32_t length = static_cast<uint32_t>(read.signed_bytes.size());
  // Called directly, because check() fills in each of these pointers. The three calls are alike
  // but for one null each: the serial with a length of 1, the place for the certificate, and the
  // signed bytes with their length.
  EXPECT_EQ(CheckCmsSignatureByChain(1, read.issuer, nullptr, 1, nullptr, 0, nullptr, bytes, length, read.signature,
                                     64, read.certificates, &out, nullptr),
            32);
  EXPECT_EQ(CheckCmsSignatureByChain(1, read.issuer, read.serial, 1, nullptr, 0, nullptr, bytes, length,
                                     read.signature, 64, read.certificates, nullptr, nullptr),
            32);
  EXPECT_EQ(CheckCmsSignatureByChain(1, read.issuer, read.serial, 1, nullptr, 0, nullptr, nullptr, length,
                                     read.signature, 64, read.certificates, &out, nullptr),
            32);
}

// Plain signatures need the core's level 74: the real core's builds lack
// it; the row-A build of the library variants offers it.
class PlainSignature : public SignerCheck {
 protected:
  // Swaps the bound core for the row-A build. The order matters: the script is set before that
  // core is loaded, and the generator's state is made before a check opens its own context.
  void bind_row_a() {
    // That core's generator, unseeded in this folder, takes scripted input.
    std::wstring events;
    // Writes 80 key presses, the letters A to Z in turn, with times that rise by a growing step:
    // "key 65 0;", "key 66 1007;", "key 67 2028;". The square term makes each gap 14 longer than
    // the last, so no two gaps are equal.
    for (int i = 0; i < 80; ++i)
      events += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1000 * i + 7 * i * i) + L";";
    environment_.set("ZARN_RANDOM_SCRIPT", events);
    // The test has already made a check with the other core, so the session is closed before a new
    // core is bound.
    CloseUser();
    platform::LibraryHandle module = platform::load_library(ROW_A_CORE);
    // A failed ASSERT leaves this method only; the test itself runs on and fails at its own
    // checks.
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(InitTorvexFunctions(module, 74), 0);
    // Its state file made once in the test's folder, as a host's would be
    // there: every context the checks open then finds it at once.
    cr_handle context = 0;
    int flags = 0;
    cms::core().init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
    ASSERT_NE(context, 0);
    EXPECT_EQ(cms::core().init_prnd(context, "", 1), 0);
    cms::core().uninit(context);
  }
  // Keeps a session opened with the row-A core from reaching the next test of the process.
  ~PlainSignature() override { CloseUser(); }

  // The data is always passed apart from the signature, even if that carries its content. A null
  // key means that no buffer is offered; length goes in as the capacity and comes back as the
  // size.
  int check(const char* file, const std::vector<uint8_t>& data, uint8_t* key, uint32_t* length, uint32_t signer = 1) {
    std::vector<uint8_t> cms = chain_file(file);
    return CheckCmsSignature(signer, data.data(), static_cast<uint32_t>(data.size()), cms.data(),
                             static_cast<uint32_t>(cms.size()), key, length);
  }
};

TEST_F(PlainSignature, OpensslPlainSignaturesCheckAndAFalseOneNeverPasses) {
  uint8_t key[64] = {};
  uint32_t length = sizeof key;
  // Has to come before bind_row_a: the arguments are good, so 111 can only come from the core that
  // lacks the level.
  EXPECT_EQ(check("check_plain_attached.p7s", content_, key, &length), 111);
  bind_row_a();
  // The key openssl's certificate holds, as the signature names it.
  Certificate* certificate = nullptr;
  std::vector<uint8_t> pem = chain_file("plain.pem");
  ASSERT_EQ(CMS_ASN1(DecodeCertificate)(pem.data(), static_cast<uint32_t>(pem.size()), &certificate), 0);
  uint8_t wrapped[100], expected[64];
  uint32_t wrapped_size = sizeof wrapped, expected_size = sizeof expected;
  // The certificate gives the key in its encoded wrapper, and the next call takes the bare 64
  // bytes out of it. Each size goes in as the capacity and comes back as the length, which is what
  // the second call needs.
  ASSERT_EQ(CMS_ASN1(GetCertificatePublicKey)(certificate, wrapped, &wrapped_size), 0);
  ASSERT_EQ(CMS_ASN1(DecodePublicKeyGostR34102001)(wrapped, wrapped_size, expected, &expected_size), 0);
  CMS_ASN1(FreeCertificate)(certificate);

  std::vector<uint8_t> changed = content_;
  changed.back() ^= 0x01;
  struct Case {
    const char* file;
    const std::vector<uint8_t>* data;
    bool buffer;
    uint32_t capacity;
    int result;
  };
  // The signature is judged before the buffer: with 63 bytes the true data answers 49 but the
  // changed data answers 2. So 49 already means a true signature, and a caller asking for the size
  // learns of a false one at once.
  const Case cases[] = {
      {"check_plain_attached.p7s", &content_, true, 64, 0},
      {"check_plain_detached.p7s", &content_, true, 64, 0},
      {"check_plain_detached.p7s", &changed, true, 64, 2},
      // The data is what the signature is checked over, not the carried content.
      {"check_plain_attached.p7s", &changed, true, 64, 2},
      // No buffer for the key: the signature is still checked.
      {"check_plain_detached.p7s", &content_, false, 0, 0},
      {"check_plain_detached.p7s", &changed, false, 0, 2},
      {"check_plain_detached.p7s", &content_, true, 63, 49},
      {"check_plain_detached.p7s", &changed, true, 63, 2},
      // A signer known by issuer and serial has no 64-byte key identifier.
      {"check_noattr_attached.p7s", &content_, true, 64, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.data == &changed ? " changed" : "") + " capacity " +
                 std::to_string(c.capacity));
    uint8_t out[64] = {};
    length = c.capacity;
    EXPECT_EQ(check(c.file, *c.data, c.buffer ? out : nullptr, &length), c.result);
    // The key's size is reported for a false signature too; only the signer without a key
    // identifier leaves it open.
    if (c.result == 0 || c.result == 49 || c.result == 2) {
      EXPECT_EQ(length, 64u);
    }
    if (c.result == 0 && c.buffer) {
      EXPECT_EQ(std::vector<uint8_t>(out, out + 64), std::vector<uint8_t>(expected, expected + 64));
    }
  }
  // The loop leaves the last case's value here, so the capacity is set again.
  length = 64;
  EXPECT_EQ(check("check_plain_detached.p7s", content_, key, &length, 2), 315);
  EXPECT_EQ(check("check_plain_detached.p7s", content_, key, &length, 0), 32);
  EXPECT_EQ(check("check_plain_detached.p7s", content_, key, nullptr), 32);
}

}  // namespace
