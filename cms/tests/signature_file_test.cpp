// Reading and editing CMS signature files against what
// `openssl cms -cmsout -print` shows of the same files (print_*.txt, made
// with the set): content, counts, signing times, signers removed, PEM as
// DER, and a failing write that keeps the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/tests/chain_fixture.h"
#include "platform/file_faults.h"

namespace {

using cms_test::chain_file;
using cms_test::ChainFixture;

// What openssl printed of a signature.
struct Printed {
  // Stays -1 when the print has no version line, so the comparison with the library's answer
  // fails.
  int version = -1;
  uint32_t digest_algorithms = 0, certificates = 0, crls = 0, signers = 0;
  std::vector<std::string> signer_serials;  // decimal, as printed
  std::vector<std::string> signing_times;   // "Dec 17 17:04:33 2026 GMT"
};

// The text after `prefix` when the line starts with it.
bool after(const std::string& line, const std::string& prefix, std::string& rest) {
  // rfind with position 0 looks at the start of the line only. rest is left as it was when the
  // prefix does not match.
  if (line.rfind(prefix, 0) != 0) return false;
  rest = line.substr(prefix.size());
  return true;
}

// Reads the print line by line and recognises fields by their exact indentation. section remembers
// the current top-level field, and the two want flags tie a later line to the signer or attribute
// that announced it.
Printed printed(const std::string& name) {
  const std::vector<uint8_t> bytes = chain_file("print_" + name + ".txt");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  Printed p;
  std::string line, section, rest;
  bool want_serial = false, want_time = false;
  while (std::getline(in, line)) {
    if (after(line, "    version: ", rest)) p.version = std::stoi(rest);
    // A line indented by exactly four spaces opens a new section. In "    digestAlgorithms:" the
    // colon is at 20, so 16 characters are taken from position 4. The size test comes first
    // because line[4] is read.
    if (line.size() > 4 && line.compare(0, 4, "    ") == 0 && line[4] != ' ')
      section = line.substr(4, line.find(':') - 4);
    // Algorithm lines can also occur under other fields, so they count only inside this section.
    if (section == "digestAlgorithms" && after(line, "        algorithm:", rest)) ++p.digest_algorithms;
    if (after(line, "      d.certificate:", rest)) ++p.certificates;
    if (section == "crls" && after(line, "      d.", rest)) ++p.crls;
    if (after(line, "        d.issuerAndSerialNumber:", rest)) {
      ++p.signers;
      want_serial = true;
    }
    // The flag limits this to the first serial number after a signer's issuerAndSerialNumber line.
    if (want_serial && after(line, "          serialNumber: ", rest)) {
      p.signer_serials.push_back(rest);
      want_serial = false;
    }
    // Certificates print UTCTIME values for their validity as well. Only the first one after a
    // signingTime object is taken.
    if (line.find("object: signingTime") != std::string::npos) want_time = true;
    const std::size_t utc = line.find("UTCTIME:");
    if (want_time && utc != std::string::npos) {
      // Skips the 8 characters of "UTCTIME:".
      p.signing_times.push_back(line.substr(utc + 8));
      want_time = false;
    }
  }
  return p;
}

// Writes a library time the way openssl prints it, so both can be compared as text.
std::string time_text(const LibraryTime* t) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  CMS_ASN1(GetLibraryTime)(t, &day, &month, &year, &hour, &minute, &second);
  // month is used as an index below. A value outside 1 to 12 becomes a text that cannot equal a
  // printed time.
  if (month < 1 || month > 12) return "month " + std::to_string(month);
  char text[64];
  // 17, 12, 2026 and 17:04:33 give "Dec 17 17:04:33 2026 GMT". The day is padded with a space, so
  // the 7th has two spaces before it.
  std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d %d GMT", months[month - 1], day, hour, minute, second, year);
  return text;
}

class SignatureFiles : public ChainFixture {};

TEST_F(SignatureFiles, ContentAndCountsAsOpensslPrintsThem) {
  const std::vector<uint8_t> text = chain_file("content.txt");
  struct Case {
    const char* file;
    const char* print;
    bool attached;
  };
  // The PEM file is held against the print of its DER twin, since the encoding must not change any
  // value.
  for (const Case& c : {Case{"one_attached.p7s", "one_attached", true}, Case{"one_detached.p7s", "one_detached", false},
                        Case{"two_attached.p7s", "two_attached", true}, Case{"two_detached.p7s", "two_detached", false},
                        Case{"two_attached_pem.p7s", "two_attached", true}}) {
    SCOPED_TRACE(c.file);
    const Printed p = printed(c.print);
    // Stops when the print could not be parsed, before empty counts are compared with the
    // library's answers.
    ASSERT_GE(p.signers, 1u);
    put(c.file, "signature.p7s");
    uint32_t length = 0;
    int version = 0;
    // crls starts at 7, so an expected 0 has to be written by the call.
    uint32_t digests = 0, signers = 0, certificates = 0, crls = 7;
    ASSERT_EQ(GetCmsDataAndInformation(path_of("signature.p7s").c_str(), nullptr, &length, &version, &digests, &signers,
                                       &certificates, &crls),
              0);
    EXPECT_EQ(version, p.version);
    EXPECT_EQ(digests, p.digest_algorithms);
    EXPECT_EQ(signers, p.signers);
    EXPECT_EQ(certificates, p.certificates);
    EXPECT_EQ(crls, p.crls);
    EXPECT_EQ(length, c.attached ? text.size() : 0u);

    std::vector<uint8_t> cms = chain_file(c.file);
    // One byte more than needed: data() is then usable for a detached signature too, and the size
    // returned has to differ from the capacity given.
    std::vector<uint8_t> content(length + 1);
    // One byte too few for attached content; the test for 0 keeps the unsigned value from wrapping
    // round.
    uint32_t size = length == 0 ? 0 : length - 1;
    if (c.attached) {
      EXPECT_EQ(GetBufferCmsDataAndInformation(cms.data(), static_cast<uint32_t>(cms.size()), content.data(), &size,
                                               nullptr, nullptr, nullptr, nullptr, nullptr),
                49);
      EXPECT_EQ(size, length);
    }
    // Loaded again because the call takes a writable buffer, and this read should not depend on
    // what the previous one did to it.
    cms = chain_file(c.file);
    size = static_cast<uint32_t>(content.size());
    ASSERT_EQ(GetBufferCmsDataAndInformation(cms.data(), static_cast<uint32_t>(cms.size()), content.data(), &size,
                                             nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    content.resize(size);
    EXPECT_EQ(content, c.attached ? text : std::vector<uint8_t>{});
  }
}

TEST_F(SignatureFiles, SigningTimesOfEachSigner) {
  const Printed p = printed("two_attached");
  // The loop below indexes both times, so it must not start with fewer.
  ASSERT_EQ(p.signing_times.size(), 2u);
  put("two_attached.p7s", "two.p7s");
  LibraryTime* t = time(2000, 1, 1);
  // Signers are numbered from 1 and the printed times from 0, so signer 2 belongs to index 1.
  for (uint32_t signer = 1; signer <= 2; ++signer) {
    EXPECT_EQ(GetCmsSignatureTime(signer, path_of("two.p7s").c_str(), t), 0);
    EXPECT_EQ(time_text(t), p.signing_times[signer - 1]);
  }
  std::vector<uint8_t> cms = chain_file("two_attached_pem.p7s");
  EXPECT_EQ(GetBufferCmsSignatureTime(2, cms.data(), static_cast<uint32_t>(cms.size()), t), 0);
  EXPECT_EQ(time_text(t), p.signing_times[1]);
  cms = chain_file("two_attached.p7s");
  // Number 3 of 2 is looked for and not found, giving 322, while 0 is no valid number and is
  // refused with 32 as a bad argument.
  EXPECT_EQ(GetBufferCmsSignatureTime(3, cms.data(), static_cast<uint32_t>(cms.size()), t), 322);
  EXPECT_EQ(GetBufferCmsSignatureTime(0, cms.data(), static_cast<uint32_t>(cms.size()), t), 32);
  EXPECT_EQ(GetBufferCmsSignatureTime(1, nullptr, 10, t), 32);
  EXPECT_EQ(GetCmsSignatureTime(1, path_of("missing.p7s").c_str(), t), 12);
  std::vector<uint8_t> certificate = chain_file("user1.der");
  EXPECT_NE(GetBufferCmsSignatureTime(1, certificate.data(), static_cast<uint32_t>(certificate.size()), t), 0);
}

TEST_F(SignatureFiles, RemovingSigners) {
  const std::vector<uint8_t> text = chain_file("content.txt");
  // The only signer of an attached signature: the signed data comes back.
  put("one_attached.p7s", "one.p7s");
  // With its last signer gone the signature is not written; the output file receives the bare
  // content.
  ASSERT_EQ(DeleteCmsSignerInfo(1, path_of("one.p7s").c_str(), path_of("data.txt").c_str()), 0);
  EXPECT_EQ(read("data.txt"), text);
  // Of a detached one: nothing to give back.
  std::vector<uint8_t> detached = chain_file("one_detached.p7s");
  uint32_t size = 0;
  EXPECT_EQ(DeleteBufferCmsSignerInfo(1, detached.data(), static_cast<uint32_t>(detached.size()), nullptr, &size),
            322);

  // Signer 2 of 2 (PEM in): signer 1 and every certificate stay.
  const Printed before = printed("two_attached");
  put("two_attached_pem.p7s", "two.p7s");
  ASSERT_EQ(DeleteCmsSignerInfo(2, path_of("two.p7s").c_str(), path_of("left.p7s").c_str()), 0);
  uint32_t length = 0, signers = 0, certificates = 0;
  ASSERT_EQ(GetCmsDataAndInformation(path_of("left.p7s").c_str(), nullptr, &length, nullptr, nullptr, &signers,
                                     &certificates, nullptr),
            0);
  // Removing a signer leaves the certificates and the content alone, so just this count changes.
  EXPECT_EQ(signers, 1u);
  EXPECT_EQ(certificates, before.certificates);
  EXPECT_EQ(length, text.size());
  LibraryTime* t = time(2000, 1, 1);
  ASSERT_EQ(GetCmsSignatureTime(1, path_of("left.p7s").c_str(), t), 0);
  EXPECT_EQ(time_text(t), before.signing_times[0]);

  // Signer 1 of 2 by buffer, with the size query.
  std::vector<uint8_t> two = chain_file("two_detached.p7s");
  size = 0;
  ASSERT_EQ(DeleteBufferCmsSignerInfo(1, two.data(), static_cast<uint32_t>(two.size()), nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  // The short call gets its own variable, so size still holds the queried length for the real
  // call.
  uint32_t short_size = size - 1;
  two = chain_file("two_detached.p7s");
  EXPECT_EQ(DeleteBufferCmsSignerInfo(1, two.data(), static_cast<uint32_t>(two.size()), out.data(), &short_size), 49);
  two = chain_file("two_detached.p7s");
  ASSERT_EQ(DeleteBufferCmsSignerInfo(1, two.data(), static_cast<uint32_t>(two.size()), out.data(), &size), 0);
  const Printed detached_two = printed("two_detached");
  LibraryTime* left_time = time(2000, 1, 1);
  ASSERT_EQ(GetBufferCmsSignatureTime(1, out.data(), size, left_time), 0);
  // The remaining signer moves up: the former signer 2 is now number 1, so its time is the one at
  // index 1.
  EXPECT_EQ(time_text(left_time), detached_two.signing_times[1]);

  // A signer the signature lacks: the delete's own answer.
  two = chain_file("two_detached.p7s");
  EXPECT_NE(DeleteBufferCmsSignerInfo(5, two.data(), static_cast<uint32_t>(two.size()), nullptr, &size), 0);
  EXPECT_EQ(DeleteBufferCmsSignerInfo(0, two.data(), static_cast<uint32_t>(two.size()), nullptr, &size), 32);
  EXPECT_EQ(DeleteBufferCmsSignerInfo(1, two.data(), 0, nullptr, &size), 32);
  EXPECT_EQ(DeleteBufferCmsSignerInfo(1, two.data(), static_cast<uint32_t>(two.size()), nullptr, nullptr), 32);
}

// Edits a file in place while one step of the write is made to fail, and checks that the old
// signature is still there in full.
TEST_F(SignatureFiles, AFailingWriteKeepsTheSignatureBeingEdited) {
  put("two_attached.p7s", "two.p7s");
  for (platform::FileStep step : {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename}) {
    // Armed anew for every step, so that the first write, sync or rename in the call fails.
    platform::file_fault_arm(step, 1);
    EXPECT_EQ(DeleteCmsSignerInfo(2, path_of("two.p7s").c_str(), path_of("two.p7s").c_str()), 47);
    // Shows that the 47 came from the armed step and not from some other failure before it.
    EXPECT_TRUE(platform::file_fault_fired());
    EXPECT_EQ(read("two.p7s"), chain_file("two_attached.p7s"));
  }
  // Disarmed first, so that the same call can now go through and show that the edit itself works.
  platform::file_fault_disarm();
  ASSERT_EQ(DeleteCmsSignerInfo(2, path_of("two.p7s").c_str(), path_of("two.p7s").c_str()), 0);
  // The file does change on success, so the equality checked in the loop was not met by an edit
  // without effect.
  EXPECT_NE(read("two.p7s"), chain_file("two_attached.p7s"));
}

}  // namespace
