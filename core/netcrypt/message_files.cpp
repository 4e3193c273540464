/*
 * Streams a message between two files in fixed-size pieces, with the encoder or decoder in the
 * middle and CommitSink carrying its output into a work file beside the target. Enciphering first
 * writes zeros where the header will go, because the header is complete only after the encoder's
 * finish; it is then written over them, or put in front of the body by move_behind_header.
 * Deciphering needs no such gap. Both commit the work file as their last step, so an earlier
 * return leaves the target untouched.
 */
#include "core/netcrypt/message_files.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "core/files/file_helpers.h"
#include "core/netcrypt/message_decoder.h"
#include "core/netcrypt/message_encoder.h"
#include "core/netcrypt/message_format.h"
#include "core/result_codes.h"
#include "platform/file.h"
#include "platform/file_commit.h"
#include "platform/file_system.h"
#include "platform/secure_wipe.h"

namespace core::netcrypt {
namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Holds only a reference, so the work file has to outlive the sink; a failed file write reaches
// the encoder or decoder as false.
class CommitSink final : public MessageSink {
 public:
  explicit CommitSink(platform::FileCommit& file) : file_(file) {}
  bool write(const std::uint8_t* data, std::size_t size) override { return file_.write(data, size); }

 private:
  platform::FileCommit& file_;
};

// Reads up to `size` bytes; false on a read error.
bool read_some(std::FILE* in, std::uint8_t* into, std::size_t size, std::size_t* got) {
  *got = std::fread(into, 1, size, in);
  // A short count without a stream error means the end of the file, so callers take true with *got
  // == 0 as the signal to stop.
  return *got == size || std::ferror(in) == 0;
}

cr_result committed(platform::FileCommit& file, const std::wstring& output) {
  return file.commit(output, platform::Placing::replace) == platform::CommitResult::ok ? CR_OK
                                                                                       : CR_ERR_WRITE_FILE;
}

// The header, then the body that follows `reserved` bytes in the first
// work file, in a second work file that takes the output's place.
cr_result move_behind_header(platform::FileCommit& first, std::int64_t reserved, const std::vector<std::uint8_t>& header,
                             const std::wstring& output) {
  if (!first.keep()) return CR_ERR_WRITE_FILE;
  const std::wstring first_path = first.path();
  // Deletes the first work file on every return below. It is declared before second and body and
  // so destroyed after them, when the reader is already closed.
  struct Removal {
    const std::wstring& path;
    ~Removal() { platform::delete_file(path); }
  } removal{first_path};
  platform::FileCommit second(platform::Contents::plain);
  if (!file_create_beside(output, second, {1, 0})) return CR_ERR_WRITE_FILE;
  FilePtr body(platform::open_file(first_path, "rb"), std::fclose);
  // Skips the zeros that encode_file reserved, so that only body bytes are copied behind the real
  // header.
  if (!body || !platform::file_seek(body.get(), reserved, SEEK_SET)) return CR_ERR_WRITE_FILE;
  if (!second.write(header.data(), header.size())) return CR_ERR_WRITE_FILE;
  std::vector<std::uint8_t> piece(1 << 16);
  for (;;) {
    std::size_t got = 0;
    if (!read_some(body.get(), piece.data(), piece.size(), &got)) return CR_ERR_WRITE_FILE;
    if (got == 0) break;
    if (!second.write(piece.data(), got)) return CR_ERR_WRITE_FILE;
  }
  body.reset();
  return committed(second, output);
}

}  // namespace

cr_result encode_file(NetKeyAccess& key, std::int32_t recipient, const std::wstring& input,
                      const std::wstring& output, const Progress& progress) {
  FilePtr in(platform::open_file(input, "rb"), std::fclose);
  if (!in) return CR_ERR_READ_FILE;
  platform::FileCommit work(platform::Contents::plain);
  if (!file_create_beside(output, work, {1, 0})) return CR_ERR_WRITE_FILE;
  const std::int64_t length = platform::file_length(in.get());
  if (length < 0) return CR_ERR_LENGTH;
  if (length == 0) return CR_ERR_PARAM;

  std::unique_ptr<MessageEncoder> encoder(new (std::nothrow) MessageEncoder);
  if (!encoder) return CR_ERR_NO_MEMORY;
  cr_result result = encoder->start(key, recipient);
  if (result != CR_OK) return result;
  // A plain message's key changes follow from its length, and so does its
  // header's; a compressed one's table shows only at the end.
  const std::int64_t reserved =
      encoder->header_length_with(encoder->compressed() ? 0 : plain_key_changes(length));
  // In the short form without a UKM, 40001 bytes of input reserve 48 bytes, and 4000001 bytes,
  // with one key change, reserve 48 + 4 + 36 = 88.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(reserved), 0);
  if (!work.write(zeros.data(), zeros.size())) return CR_ERR_WRITE_FILE;

  CommitSink sink(work);
  std::vector<std::uint8_t> piece(ENCODE_READ);
  std::int64_t done = 0;
  for (;;) {
    std::size_t got = 0;
    if (!read_some(in.get(), piece.data(), piece.size(), &got)) {
      result = CR_ERR_READ_FILE;
      break;
    }
    if (got == 0) break;
    result = encoder->add(piece.data(), got, sink);
    if (result != CR_OK) break;
    done += static_cast<std::int64_t>(got);
    // Asked after the piece is enciphered, so a cancel on the last piece still stops the call
    // before finish and commit.
    if (progress.cancelled(done, length)) {
      result = CR_ERR_CANCELLED;
      break;
    }
  }
  std::fill(piece.begin(), piece.end(), 0xFF);
  // The output may be the input itself: Windows replaces no file that is open.
  in.reset();
  if (result != CR_OK) return result;
  result = encoder->finish(sink);
  if (result != CR_OK) return result;
  const std::vector<std::uint8_t>& header = encoder->header();
  // A compressed message that reserved 48 bytes and ended with one table entry has an 88-byte
  // header, which would overwrite the first 40 body bytes if written in place.
  if (static_cast<std::int64_t>(header.size()) != reserved) return move_behind_header(work, reserved, header, output);
  if (!work.write_at(0, header.data(), header.size())) return CR_ERR_WRITE_FILE;
  return committed(work, output);
}

cr_result decode_file(NetKeyAccess& key, const std::wstring& input, const std::wstring& output,
                      const Progress& progress) {
  FilePtr in(platform::open_file(input, "rb"), std::fclose);
  if (!in) return CR_ERR_READ_FILE;
  platform::FileCommit work(platform::Contents::secret);
  if (!file_create_beside(output, work, {1, 0})) return CR_ERR_WRITE_FILE;
  const std::int64_t length = platform::file_length(in.get());
  // Zero is let through here, unlike in encode_file: the loop then feeds nothing and the decoder's
  // finish decides the result.
  if (length < 0) return CR_ERR_LENGTH;

  std::unique_ptr<MessageDecoder> decoder(new (std::nothrow) MessageDecoder);
  if (!decoder) return CR_ERR_NO_MEMORY;
  decoder->start(key);
  CommitSink sink(work);
  std::vector<std::uint8_t> block(DECODE_READ);
  std::int64_t done = 0;
  for (;;) {
    std::size_t got = 0;
    if (!read_some(in.get(), block.data(), block.size(), &got)) return CR_ERR_READ_FILE;
    if (got == 0) break;
    for (std::size_t at = 0; at < got; at += DECODE_FEED) {
      // DECODE_READ is a whole number of feeds, so only the file's last read can end in a short
      // one: 7289 bytes give 80 feeds of 90 and one of 89.
      const std::size_t n = got - at < static_cast<std::size_t>(DECODE_FEED) ? got - at : DECODE_FEED;
      const cr_result result = decoder->add(block.data() + at, n, sink);
      if (result != CR_OK) return result;
    }
    done += static_cast<std::int64_t>(got);
    if (progress.cancelled(done, length)) return CR_ERR_CANCELLED;
  }
  in.reset();
  // Plain text may already be in the work file by now, but it takes the output's place only if
  // this last check passes.
  const cr_result result = decoder->finish(sink);
  if (result != CR_OK) return result;
  return committed(work, output);
}

}  // namespace core::netcrypt
