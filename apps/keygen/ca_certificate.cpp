/*
 * Builds the fixed-size key certificate record and signs it. ca_owner_part lays out the owner's
 * half first, so the same bytes can also supply the subject texts of a certificate request.
 * WriteCaCertificate later puts the public-key record and identifier field in front of it, signs
 * the whole with the new key and returns the part from the owner's offset on, with the signature
 * block.
 */
#include "apps/keygen/ca_certificate.h"

#include <cstdio>
#include <cstring>

#include "base/byte_writer.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

constexpr int identifier_field_size = 32;
constexpr int public_key_record_size = 256;

bool put_text(ByteWriter& writer, const std::wstring& text, std::size_t width) {
  std::string oem = platform::from_wide(text, platform::CodePage::cp866);
  // Code page 866 has one byte per character, so resizing the converted string cuts or pads by
  // characters.
  oem.resize(width, ' ');
  return writer.put_bytes(oem.data(), width);
}

bool put_date(ByteWriter& writer, CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day % 100, date.month % 100, date.year % 10000);
  return writer.put_bytes(text, 10);
}

}  // namespace

std::vector<std::uint8_t> ca_owner_part(const CaRecordOwner& owner) {
  // The widths below must add up to 758 - 288 = 470 bytes: 50 + 100 + 4 + 100 + 5 + 1 + 10 + 10 +
  // 140 + 50.
  std::vector<std::uint8_t> part(ca_record_size - ca_owner_offset);
  ByteWriter writer(part.data(), part.size());
  put_text(writer, owner.full_name, 50);
  put_text(writer, owner.position, 100);
  put_text(writer, owner.organisation_code, 4);
  put_text(writer, owner.organisation, 100);
  writer.put_bytes("ZARNS", 5);
  writer.put_u8(2);
  put_date(writer, owner.created);
  put_date(writer, key_end_date(owner.created));
  writer.put_filled(' ', 140);
  writer.put_filled(' ', 50);
  return part;
}

int WriteCaCertificate(const binding::CoreTable& core, cr_handle context, cr_handle new_key,
                       const std::uint8_t* public_key_record, int record_length, const char* identifier_field,
                       const std::vector<std::uint8_t>& owner_part, std::vector<std::uint8_t>& after_header) {
  std::uint8_t record[ca_file_limit] = {};
  ByteWriter writer(record, sizeof record);
  writer.put_bytes(public_key_record, static_cast<std::size_t>(record_length < public_key_record_size
                                                                   ? record_length
                                                                   : public_key_record_size));
  // Zeros fill a short public-key record, so the identifier field starts at 256: a 200-byte record
  // gets 56 of them.
  writer.put_filled(0, public_key_record_size - writer.length());
  writer.put_bytes(identifier_field, identifier_field_size);
  writer.put_bytes(owner_part.data(), owner_part.size());
  if (writer.failed() || writer.length() != ca_record_size) return 8;
  unsigned char signature[64];
  int signature_length = sizeof signature;
  int result = core.cr_sign_buf(context, new_key, record, ca_record_size, signature, &signature_length);
  if (result != 0) return result;
  // Goes in as the buffer's capacity, leaving 864 - 758 = 106 bytes for the signature block, and
  // is then used as the end of the data.
  int total = sizeof record;
  result = core.cr_buf_put_sign_struct(context, record, ca_record_size, &total, signature, signature_length,
                                       identifier_field, identifier_field_size);
  if (result != 0) return result;
  after_header.assign(record + ca_owner_offset, record + total);
  return 0;
}

}  // namespace keygen
