#include "shell/propsheet/office/office_type.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "base/byte_reader.h"
#include "operations/files/core_text.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/file_system.h"
#include "shell/propsheet/office/backward_pieces.h"
#include "shell/propsheet/office/office_files.h"

namespace propsheet {
namespace {

constexpr std::size_t head_size = 100;
constexpr std::size_t end_record_size = 22;
constexpr std::size_t end_record_offset_field = 16;
constexpr std::size_t piece_size = 256;
constexpr std::size_t pieces_per_read = 4096;
constexpr std::size_t directory_chunk = 1 << 16;

constexpr unsigned char zip_local_header[] = {0x50, 0x4B, 0x03, 0x04};
constexpr unsigned char zip_end_record[] = {0x50, 0x4B, 0x05, 0x06};
constexpr unsigned char compound_header[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view rtf_opening = "{\\rtf1";
constexpr std::string_view excel_part = "worksheets/sheet";
constexpr std::string_view word_part = "word/document.xml";
constexpr std::string_view word_texts[] = {"Microsoft Office Word", "MSWordDoc", "Word.Document"};
constexpr std::string_view excel_stream = "Workbook";
constexpr std::string_view word_stream = "WordDocument";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

bool read_at(std::FILE* file, std::int64_t offset, void* out, std::size_t size) {
  return platform::file_seek(file, offset, SEEK_SET) && platform::read_some(file, out, size) == size;
}

bool starts_with(const std::uint8_t* bytes, const unsigned char* marker, std::size_t size) {
  return std::memcmp(bytes, marker, size) == 0;
}

bool holds_at(std::string_view bytes, std::size_t at, std::string_view marker) {
  return bytes.size() - at >= marker.size() && bytes.compare(at, marker.size(), marker) == 0;
}

// The part names of the zip directory in [begin, end): read to its end in
// chunks, each offset tested once (Excel's name first), a name wholly
// inside. A read that comes short gives unknown, as the directory not read.
int directory_type(std::FILE* file, std::int64_t begin, std::int64_t end) {
  if (!platform::file_seek(file, begin, SEEK_SET)) return office_unknown;
  std::vector<char> buffer(directory_chunk + word_part.size());
  std::size_t held = 0;
  std::int64_t left = end - begin;
  int found = office_unknown;
  while (left > 0) {
    const std::size_t want = left < static_cast<std::int64_t>(directory_chunk) ? static_cast<std::size_t>(left)
                                                                               : directory_chunk;
    if (platform::read_some(file, buffer.data() + held, want) != want) return office_unknown;
    held += want;
    left -= static_cast<std::int64_t>(want);
    // Offsets whose longest name could run into bytes not yet read wait.
    const std::size_t settled = left == 0 ? held : held - (word_part.size() - 1);
    const std::string_view bytes(buffer.data(), held);
    for (std::size_t at = 0; found == office_unknown && at < settled; ++at) {
      const void* next = std::memchr(bytes.data() + at, 'w', settled - at);
      if (next == nullptr) break;
      at = static_cast<std::size_t>(static_cast<const char*>(next) - bytes.data());
      if (holds_at(bytes, at, excel_part)) found = office_excel_zip;
      else if (holds_at(bytes, at, word_part)) found = office_word_zip;
    }
    std::memmove(buffer.data(), buffer.data() + settled, held - settled);
    held -= settled;
  }
  return found;
}

// The end record before the appended blocks, and the directory it points
// at. A record that starts past offset 2 of the 22 bytes read has its
// offset field partly outside them; the field is read from the file at its
// own place.
int zip_type(std::FILE* file, std::int64_t size, std::int64_t appended) {
  const std::int64_t record_at = size - appended - static_cast<std::int64_t>(end_record_size);
  if (record_at < 0) return office_unknown;
  std::uint8_t record[end_record_size];
  if (!read_at(file, record_at, record, sizeof record)) return office_unknown;
  for (std::size_t at = 0; at + sizeof zip_end_record <= end_record_size; ++at) {
    if (!starts_with(record + at, zip_end_record, sizeof zip_end_record)) continue;
    std::uint8_t field[4];
    const std::size_t field_at = at + end_record_offset_field;
    if (field_at + sizeof field <= end_record_size)
      std::memcpy(field, record + field_at, sizeof field);
    else if (!read_at(file, record_at + static_cast<std::int64_t>(field_at), field, sizeof field))
      return office_unknown;
    ByteReader reader(field, sizeof field);
    std::uint32_t directory = 0;
    reader.get_u32_le(&directory);
    if (directory > record_at) return office_unknown;
    return directory_type(file, directory, record_at);
  }
  return office_unknown;
}

// A name in two-byte letters, compared at every other byte only, looked
// for at offsets that leave it room in the piece.
bool holds_wide(const std::uint8_t* piece, std::string_view letters) {
  const std::size_t room = piece_size - letters.size();
  for (std::size_t at = 0; at < room; ++at) {
    const void* next = std::memchr(piece + at, letters[0], room - at);
    if (next == nullptr) return false;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - piece);
    std::size_t j = 0;
    while (j < letters.size() && at + 2 * j <= room && piece[at + 2 * j] == static_cast<std::uint8_t>(letters[j])) ++j;
    if (j == letters.size()) return true;
  }
  return false;
}

// Whether a name may begin in the piece: a 'W' with an 'o' one or two bytes
// on, or an 'M' with an 'i' or 'S' after it. Most pieces hold none, and
// this test, sixteen bytes at a time, is what a large document costs. It
// may look two bytes past the piece (BackwardPieces keeps them readable).
bool may_hold_name(const std::uint8_t* piece) {
#if defined(__GNUC__)
  typedef unsigned char bytes16 __attribute__((vector_size(16)));
  typedef signed char mask16 __attribute__((vector_size(16)));
  mask16 found = {};
  for (std::size_t at = 0; at < piece_size; at += 16) {
    bytes16 here, next, after;
    std::memcpy(&here, piece + at, 16);
    std::memcpy(&next, piece + at + 1, 16);
    std::memcpy(&after, piece + at + 2, 16);
    found |= ((here == 'W') & ((next == 'o') | (after == 'o'))) | ((here == 'M') & ((next == 'i') | (next == 'S')));
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
#else
  (void)piece;
  return true;
#endif
}

int piece_type(const std::uint8_t* piece) {
  if (!may_hold_name(piece)) return office_unknown;
  const std::string_view bytes(reinterpret_cast<const char*>(piece), piece_size);
  for (std::string_view text : word_texts)
    if (bytes.find(text) != std::string_view::npos) return office_word;
  if (holds_wide(piece, excel_stream)) return office_excel_compound;
  if (holds_wide(piece, word_stream)) return office_word;
  return office_unknown;
}

// The 256-byte pieces before the appended blocks, the last first.
int compound_type(std::FILE* file, std::int64_t size, std::int64_t appended) {
  BackwardPieces pieces(file, size - appended, piece_size, pieces_per_read);
  const std::uint8_t* piece = nullptr;
  while (pieces.next(&piece)) {
    const int type = piece_type(piece);
    if (type != office_unknown) return type;
  }
  return office_unknown;
}

}  // namespace

int DetectOfficeType(const std::string& path, std::int64_t appended) {
  const FileHandle file(platform::open_file(operations::wide_path(path), "rb"));
  if (!file) return office_unknown;
  const std::int64_t size = platform::file_length(file.get());
  std::uint8_t head[head_size];
  if (size < 0 || platform::read_some(file.get(), head, head_size) != head_size) return office_unknown;
  if (std::string_view(reinterpret_cast<const char*>(head), rtf_opening.size()) == rtf_opening) return office_word;
  if (starts_with(head, zip_local_header, sizeof zip_local_header)) return zip_type(file.get(), size, appended);
  if (starts_with(head, compound_header, sizeof compound_header)) return compound_type(file.get(), size, appended);
  return office_unknown;
}

int DetectOfficeType(const binding::CoreTable& core, const std::string& path) {
  return DetectOfficeType(path, DocumentBlocksLength(core, path, office_blocks_limit));
}

}  // namespace propsheet
