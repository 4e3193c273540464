/*
 * Turns a whole file into a sequence of length-prefixed blocks and back, a piece at a time through
 * fixed buffers. Both path functions go through file_transform, which opens the source, creates
 * the new file, runs one of the two block loops into it through a sink and commits only after
 * CR_OK. Each loop keeps one compressor or decompressor for the whole file, because a block may
 * refer back to earlier ones and so must be handled in file order.
 */
#include "core/compress/lz_file.h"

#include <memory>
#include <new>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/compress/lz_compress.h"
#include "core/compress/lz_format.h"
#include "core/compress/lz_uncompress.h"
#include "core/files/file_helpers.h"
#include "core/result_codes.h"
#include "platform/file.h"
#include "platform/file_commit.h"
#include "platform/file_system.h"

namespace core::lz {
namespace {

constexpr int LENGTH_FIELD = 2;

// Reads up to `size` bytes; false on a read error.
bool read_some(std::FILE* source, std::uint8_t* into, std::size_t size, std::size_t* got) {
  *got = std::fread(into, 1, size, source);
  // A short count alone is no error: at the end of the file it comes without the error flag, and
  // callers tell the end by a count of 0.
  return *got == size || std::ferror(source) == 0;
}

void store_length(std::uint8_t* out, int length) {
  // The longest block, 8706 bytes, fits the 16-bit field, so the cast loses nothing.
  ByteWriter(out, LENGTH_FIELD).put_u16_le(static_cast<std::uint16_t>(length));
}

struct CompressWork {
  LzCompressor compressor;
  std::uint8_t piece[BLOCK_MAX];
  // The block is built behind room for its length, so that both go out in one write.
  std::uint8_t record[LENGTH_FIELD + BLOCK_OUT_MAX];
};

struct UncompressWork {
  LzDecompressor decompressor;
  std::uint8_t record[LENGTH_FIELD + BLOCK_INPUT_MAX];
  std::uint8_t piece[BLOCK_MAX];
};

}  // namespace

cr_result lz_compress_to(std::FILE* source, std::int64_t length, LzSink& out, const Progress& progress) {
  // Allocated without throwing, so that a lack of memory becomes a result code. The stream's
  // window alone takes 33642 bytes (7530 + 3 * 8704).
  std::unique_ptr<CompressWork> work(new (std::nothrow) CompressWork);
  if (!work) return CR_ERR_NO_MEMORY;
  if (!out.write(&FILE_MAGIC, 1)) return CR_ERR_WRITE_FILE;
  std::int64_t done = 0;
  for (;;) {
    std::size_t got = 0;
    if (!read_some(source, work->piece, BLOCK_MAX, &got)) return CR_ERR_READ_FILE;
    // An empty source ends here at once and leaves the magic byte alone, which lz_uncompress_to
    // turns back into an empty file. A source of exactly 8704 bytes needs a second, empty read to
    // get here.
    if (got == 0) return CR_OK;
    // Set again for every block, since the call overwrites it with the block's length.
    int size = BLOCK_OUT_MAX;
    const cr_result result = lz_compress_block(work->compressor, work->piece, static_cast<int>(got),
                                               work->record + LENGTH_FIELD, &size);
    if (result != CR_OK) return result;
    store_length(work->record, size);
    if (!out.write(work->record, static_cast<std::size_t>(LENGTH_FIELD + size))) return CR_ERR_WRITE_FILE;
    done += static_cast<std::int64_t>(got);
    if (progress.cancelled(done, length)) return CR_ERR_CANCELLED;
  }
}

cr_result lz_uncompress_to(std::FILE* source, std::int64_t length, LzSink& out, const Progress& progress) {
  std::unique_ptr<UncompressWork> work(new (std::nothrow) UncompressWork);
  if (!work) return CR_ERR_NO_MEMORY;
  std::uint8_t* record = work->record;
  std::size_t got = 0;
  if (!read_some(source, record, 1, &got) || got == 0) return CR_ERR_READ_FILE;
  if (record[0] != FILE_MAGIC) return CR_ERR_COMPRESS;
  std::int64_t done = 0;
  for (;;) {
    if (!read_some(source, record, LENGTH_FIELD, &got)) return CR_ERR_READ_FILE;
    // The file may end only between blocks; half a length field is an error.
    if (got == 0) return CR_OK;
    if (got < LENGTH_FIELD) return CR_ERR_READ_FILE;
    std::uint16_t block_length = 0;
    ByteReader(record, LENGTH_FIELD).get_u16_le(&block_length);
    // Must come before the read: the record has room for BLOCK_INPUT_MAX bytes after the length,
    // while the field can say up to 65535.
    if (block_length > BLOCK_INPUT_MAX) return CR_ERR_COMPRESS;
    if (!read_some(source, record + LENGTH_FIELD, static_cast<std::size_t>(block_length), &got) ||
        got < static_cast<std::size_t>(block_length)) {
      return CR_ERR_READ_FILE;
    }
    int size = BLOCK_MAX;
    if (lz_uncompress_block(work->decompressor, record + LENGTH_FIELD, block_length, work->piece, &size) != CR_OK) {
      return CR_ERR_COMPRESS;
    }
    if (!out.write(work->piece, static_cast<std::size_t>(size))) return CR_ERR_WRITE_FILE;
    // The magic byte is not counted: a file of one 100-byte block is 103 bytes long and ends with
    // 102 done.
    done += LENGTH_FIELD + block_length;
    if (progress.cancelled(done, length)) return CR_ERR_CANCELLED;
  }
}

namespace {

// The destination's new file, committed over it at the end.
class CommitSink final : public LzSink {
 public:
  explicit CommitSink(platform::FileCommit& file) : file_(file) {}
  bool write(const std::uint8_t* data, std::size_t size) override { return file_.write(data, size); }

 private:
  // Not owned; the FileCommit must outlive the sink.
  platform::FileCommit& file_;
};

using Transform = cr_result (*)(std::FILE*, std::int64_t, LzSink&, const Progress&);

cr_result file_transform(const std::wstring& source, const std::wstring& destination, const Progress& progress,
                         Transform transform) {
  std::FILE* in = platform::open_file(source, "rb");
  if (in == nullptr) return CR_ERR_OPEN_FILE;
  // Closes the source on every return from here on.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(in, std::fclose);
  const std::int64_t length = platform::file_length(in);
  if (length < 0) return CR_ERR_LENGTH;
  // Until the commit the destination is untouched; a failure abandons the
  // new file.
  platform::FileCommit out(platform::Contents::plain);
  if (!file_create_beside(destination, out, {1, 0})) return CR_ERR_OPEN_FILE;
  CommitSink sink(out);
  const cr_result result = transform(in, length, sink, progress);
  if (result != CR_OK) return result;
  return out.commit(destination, platform::Placing::replace) == platform::CommitResult::ok ? CR_OK
                                                                                           : CR_ERR_WRITE_FILE;
}

}  // namespace

cr_result lz_file_compress(const std::wstring& source, const std::wstring& destination, const Progress& progress) {
  return file_transform(source, destination, progress, lz_compress_to);
}

cr_result lz_file_uncompress(const std::wstring& source, const std::wstring& destination,
                             const Progress& progress) {
  return file_transform(source, destination, progress, lz_uncompress_to);
}

}  // namespace core::lz
