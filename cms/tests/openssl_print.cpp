/*
 * Turns the text of an OpenSSL message printout into bytes, and takes apart the DER of one of the
 * fields found there. The parser goes through the text once, line by line, with one pointer saying
 * where hex-dump bytes go and another saying which block of text is being collected. A recipient's
 * encrypted_key from that result is the kind of input transport_fields expects. The parser leaves
 * a field empty when its label does not appear, whereas transport_fields records test failures and
 * so belongs inside a running test.
 */
#include "cms/tests/openssl_print.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cms_test {
namespace {

// Strips spaces only; tabs stay. For "  ab " the first kept index is 2 and the last is 3, so 3 - 2
// + 1 = 2 characters remain.
std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a hex-dump line ("0000 - 2f 5f ...-de 95   ascii"), or
// false when the line is not one.
bool dump_line(const std::string& line, Bytes& out) {
  const std::string text = trimmed(line);
  if (text.size() < 8 || text.compare(4, 3, " - ") != 0) return false;
  for (int i = 0; i < 4; ++i)
    if (hex_value(text[static_cast<std::size_t>(i)]) < 0) return false;
  // Three spaces divide the bytes from the ascii column. When there are none, the huge count is
  // clamped by substr to the end of the line.
  const std::string bytes = text.substr(7, text.find("   ", 7) - 7);
  // Each byte takes two digits and one separator, a space or the dash in mid-line, so the step is
  // 3: "2f 5f" is read at 0 and 3.
  for (std::size_t at = 0; at + 1 < bytes.size() + 1; at += 3) {
    if (at + 2 > bytes.size()) break;
    const int high = hex_value(bytes[at]), low = hex_value(bytes[at + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

Bytes from_hex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(hex_value(hex[i]) * 16 + hex_value(hex[i + 1])));
  return out;
}

}  // namespace

PrintedEnvelope parse_cms_print(const std::string& text) {
  PrintedEnvelope out;
  std::istringstream in(text);
  std::string line;
  Bytes* dump = nullptr;     // where the hex-dump lines that follow go
  std::string* lines = nullptr;  // where every line goes
  while (std::getline(in, line)) {
    const std::string t = trimmed(line);
    // Dump lines are consumed here and never reach the collected text. The first line of another
    // kind ends the dump and is then handled as usual, so it may itself be the label of the next
    // one.
    if (dump != nullptr && dump_line(line, *dump)) continue;
    dump = nullptr;
    if (t == "d.ktri:") {
      // Growing the vector can move the earlier recipients, which would leave old pointers into
      // them dangling. By now dump is null, and lines is set anew at once.
      out.recipients.emplace_back();
      lines = &out.recipients.back().text;
    } else if (t == "encryptedContentInfo:") {
      lines = &out.content_encryption;
    }
    if (lines != nullptr) *lines += t + "\n";
    if (t == "d.subjectKeyIdentifier:" && !out.recipients.empty()) dump = &out.recipients.back().key_id;
    if (t == "encryptedKey:" && !out.recipients.empty()) dump = &out.recipients.back().encrypted_key;
    if (t == "encryptedContent:") dump = &out.content;
    const std::string iv_mark = "OCTET STRING      [HEX DUMP]:";
    // Looked for only within the content encryption's block, so a recipient's octet string with
    // the same mark is not taken for the IV. Text ending in "[HEX DUMP]:0A1B" gives the bytes 0A
    // 1B.
    if (lines == &out.content_encryption && t.find(iv_mark) != std::string::npos)
      out.iv = from_hex(t.substr(t.find(iv_mark) + iv_mark.size()));
  }
  return out;
}

TransportFields transport_fields(const Bytes& der) {
  TransportFields fields;
  const std::vector<DerElement> session = der_elements(der_at(der, {0, 0}).contents);
  EXPECT_EQ(session.size(), 2u) << "encryptedKey and macKey, no maskKey";
  if (session.size() == 2) {
    fields.encrypted_key = session[0].contents;
    fields.mac = session[1].contents;
  }
  const DerElement parameters = der_at(der, {0, 1});
  EXPECT_EQ(parameters.tag, 0xA0);
  const std::vector<DerElement> members = der_elements(parameters.contents);
  EXPECT_EQ(members.size(), 3u) << "encryptionParamSet, ephemeralPublicKey, ukm";
  // The indexing below needs all three members; the failure is already recorded, and the caller
  // gets whatever was filled so far.
  if (members.size() != 3) return fields;
  fields.ukm = members[2].contents;
  // The expected 67 bytes are 1 for the unused-bit count, 2 for the octet string's tag and length,
  // and 64 (0x40) of key.
  const DerElement key_bits = der_at(members[1].contents, {1});
  EXPECT_EQ(key_bits.tag, 0x03);
  // BIT STRING: no unused bits, then the key's OCTET STRING 04 40 <64>.
  if (key_bits.contents.size() == 67 && key_bits.contents[0] == 0 && key_bits.contents[1] == 0x04 &&
      key_bits.contents[2] == 0x40)
    fields.ephemeral_key.assign(key_bits.contents.begin() + 3, key_bits.contents.end());
  else
    ADD_FAILURE() << "the ephemeral key is not 04 40 and 64 bytes";
  return fields;
}

}  // namespace cms_test
