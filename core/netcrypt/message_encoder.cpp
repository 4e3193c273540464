/*
 * Turns data into an enciphered body, written to the sink as chunks fill, and a header that exists
 * only after finish. start checks the parties, settles the form and loads the first message key;
 * add cuts the data into fixed chunks; finish sends the rest and builds the header. The header
 * goes before the body but holds the imitation value and the table of later keys, so the caller
 * must keep the body or leave room ahead of it.
 */
#include "core/netcrypt/message_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/byte_writer.h"
#include "core/compress/lz_format.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core::netcrypt {

MessageEncoder::MessageEncoder() = default;

MessageEncoder::~MessageEncoder() {
  if (ctx_) gost_cipher_wipe(ctx_.get());
  stream_.wipe();
  platform::secure_wipe_object(kept_);
  platform::secure_wipe(field_, sizeof field_);
  // What was read in: filled with 0xFF before it goes.
  if (!pending_.empty()) std::memset(pending_.data(), 0xFF, pending_.size());
  if (!out_.empty()) platform::secure_wipe(out_.data(), out_.size());
}

cr_result MessageEncoder::fail(cr_result code) {
  if (error_ == CR_OK) error_ = code;
  return error_;
}

cr_result MessageEncoder::start(NetKeyAccess& key, std::int32_t recipient) {
  if (started_) return fail(CR_ERR_PARAM);
  // Set before the checks, so a start that failed cannot be repeated on the same encoder.
  started_ = true;
  key_ = &key;
  network_ = key.network();
  sender_ = key.own_number();
  if (key.count() < 1 || network_ == 0 || sender_ == 0) return fail(CR_ERR_NETKEY);
  // A negative recipient would pick an entry before the key's table.
  if (recipient < 0 || recipient > key.count()) return fail(CR_ERR_USER_NUMBER);
  // One side must be subscriber 1: 5 to 1 and 1 to 3 pass, while 5 to 3 and 5 to everyone (0) are
  // refused.
  if (recipient != 1 && sender_ != 1) return fail(CR_ERR_USER_NUMBER);
  recipient_ = recipient;

  if (key.pairwise()) {
    // Renewal comes before the UKM is read, so the header carries the one in force. A renewed key
    // then stands at one use, this message's; the use stays counted even if a later step fails.
    if (key.uses() >= PAIRWISE_RENEW_AFTER) {
      if (key.renew_ukm() != CR_OK) return fail(CR_ERR_NO_MEMORY);
      key.set_uses(0);
    }
    key.set_uses(key.uses() + 1);
    key.ukm(ukm_);
    has_ukm_ = true;
  }
  compressed_ = key.compressed();
  long_form_ = needs_long_form(network_, sender_, recipient_);
  write_header_start(start_, compressed_, long_form_, network_, sender_, recipient_);

  ctx_.reset(new (std::nothrow) gost_cipher_ctx(key.main_cipher()));
  if (!ctx_) return fail(CR_ERR_NO_MEMORY);
  const cr_result drawn = draw_key_field(key, *ctx_, field_);
  if (drawn != CR_OK) return fail(drawn);
  std::uint8_t entry[ENTRY_SIZE];
  if (!key.entry(recipient_, entry) || !load_pair_key(*ctx_, entry)) {
    platform::secure_wipe(entry, sizeof entry);
    return fail(CR_ERR_NETKEY);
  }
  platform::secure_wipe(entry, sizeof entry);
  // The drawn field is opened just as the decoder opens it, so both sides get the same message
  // key. The field itself goes into the header as drawn, with the check value beside it.
  open_message_key(*ctx_, field_, check_);
  keep_message_key(*ctx_, kept_);
  stream_.start(ctx_.get(), field_ + SYNCHRO_AT, start_);

  if (compressed_) {
    lz_.reset(new (std::nothrow) core::lz::LzCompressor);
    if (!lz_) return fail(CR_ERR_NO_MEMORY);
  }
  // The size of pending_ is also the chunk size that add works with.
  pending_.assign(compressed_ ? PIECE : CHUNK, 0);
  out_.assign(CHUNK_LENGTH_SIZE + CHUNK, 0);
  return CR_OK;
}

cr_result MessageEncoder::change_key() {
  // The decoder refuses a larger table, so the message fails here instead of becoming unreadable.
  if (table_.size() >= static_cast<std::size_t>(TABLE_MAX) * TABLE_ENTRY_SIZE) return CR_ERR_CIPHER;
  std::uint8_t field[KEY_FIELD_SIZE];
  const cr_result drawn = draw_key_field(*key_, *ctx_, field);
  if (drawn != CR_OK) return drawn;
  std::uint8_t check[CHECK_SIZE];
  open_message_key(*ctx_, field, check);
  keep_message_key(*ctx_, kept_);
  // The decoder's next_key expects this layout: the key field, then its check value.
  table_.insert(table_.end(), field, field + KEY_FIELD_SIZE);
  table_.insert(table_.end(), check, check + CHECK_SIZE);
  stream_.restart_count();
  return CR_OK;
}

cr_result MessageEncoder::chunk(const std::uint8_t* data, std::size_t size, MessageSink& body) {
  // The text leaves room in front for the length, so a compressed record can be written in one
  // piece.
  std::uint8_t* text = out_.data() + CHUNK_LENGTH_SIZE;
  std::size_t length = size;
  if (compressed_) {
    int block = core::lz::BLOCK_OUT_MAX;
    if (core::lz::lz_compress_block(*lz_, data, static_cast<int>(size), text, &block) != CR_OK) {
      return CR_ERR_COMPRESS;
    }
    // The sum covers the compressed bytes and is enciphered with them, while the length before
    // them stays in clear. A block of 1000 bytes gives a length of 1002 and a record of 1004.
    ByteWriter(text + block, CHUNK_SUM_SIZE).put_u16_le(chunk_sum(text, static_cast<std::size_t>(block)));
    length = static_cast<std::size_t>(block) + CHUNK_SUM_SIZE;
    ByteWriter(out_.data(), CHUNK_LENGTH_SIZE).put_u16_le(static_cast<std::uint16_t>(length));
    data = text;
  }
  // The sum counts towards the limit and the length bytes do not, as in the decoder; otherwise the
  // sides would change keys at different chunks.
  if (stream_.count() + static_cast<std::int64_t>(length) > rekey_after_) {
    const cr_result changed = change_key();
    if (changed != CR_OK) return changed;
  }
  if (!ensure_message_key(*ctx_, kept_)) return CR_ERR_CIPHER;
  stream_.encipher(data, text, length);
  const std::uint8_t* record = compressed_ ? out_.data() : text;
  const std::size_t record_size = compressed_ ? CHUNK_LENGTH_SIZE + length : length;
  return body.write(record, record_size) ? CR_OK : CR_ERR_WRITE_FILE;
}

cr_result MessageEncoder::add(const std::uint8_t* data, std::size_t size, MessageSink& body) {
  if (error_ != CR_OK) return error_;
  if (!started_ || !ctx_) return fail(CR_ERR_PARAM);
  const std::size_t piece = pending_.size();
  taken_ += static_cast<std::int64_t>(size);
  while (size > 0) {
    if (filled_ == 0 && size >= piece) {
      // A whole chunk straight from the caller's bytes.
      const cr_result result = chunk(data, piece, body);
      if (result != CR_OK) return fail(result);
      data += piece;
      size -= piece;
      continue;
    }
    // For 16384-byte chunks, 20000 bytes send one chunk and leave 3616 waiting. A further 13000
    // then give 12768 to fill the second chunk, and 232 remain.
    const std::size_t take = std::min(size, piece - filled_);
    std::memcpy(pending_.data() + filled_, data, take);
    filled_ += take;
    data += take;
    size -= take;
    if (filled_ == piece) {
      filled_ = 0;
      const cr_result result = chunk(pending_.data(), piece, body);
      if (result != CR_OK) return fail(result);
    }
  }
  return CR_OK;
}

cr_result MessageEncoder::finish(MessageSink& body) {
  if (error_ != CR_OK) return error_;
  if (!started_ || !ctx_) return fail(CR_ERR_PARAM);
  // Nothing was added, so there is no message to make.
  if (taken_ == 0) return fail(CR_ERR_LENGTH);
  if (filled_ > 0) {
    const cr_result result = chunk(pending_.data(), filled_, body);
    filled_ = 0;
    if (result != CR_OK) return fail(result);
  }
  const int entries = static_cast<int>(table_.size() / TABLE_ENTRY_SIZE);
  header_.assign(static_cast<std::size_t>(header_length(long_form_, entries, has_ukm_)), 0);
  ByteWriter writer(header_.data(), header_.size());
  // The flags join the kind only now, since the number of key changes was not known at the start.
  // The stream was started with the bare kind.
  const int extra = (entries > 0 ? KIND_WITH_TABLE : 0) + (has_ukm_ ? KIND_WITH_UKM : 0);
  writer.put_u8(static_cast<std::uint8_t>(start_[AT_KIND] + extra));
  writer.put_bytes(start_ + AT_FORM, START_SIZE - AT_FORM);
  std::uint8_t imitation[CHECK_SIZE];
  // Taken after the last chunk, so that it covers the whole body.
  stream_.imitation(imitation);
  writer.put_bytes(imitation, CHECK_SIZE);
  writer.put_bytes(field_, KEY_FIELD_SIZE);
  writer.put_bytes(check_, CHECK_SIZE);
  // From here on the order is the one in which the decoder gathers the head: long numbers, table
  // count and entries, UKM.
  if (long_form_) {
    writer.put_u32_le(static_cast<std::uint32_t>(network_));
    writer.put_u32_le(static_cast<std::uint32_t>(sender_));
    writer.put_u32_le(static_cast<std::uint32_t>(recipient_));
  }
  if (entries > 0) {
    writer.put_u32_le(static_cast<std::uint32_t>(entries));
    writer.put_bytes(table_.data(), table_.size());
  }
  if (has_ukm_) writer.put_bytes(ukm_, UKM_SIZE);
  // Catches a header whose written parts do not add up to what header_length promised.
  if (writer.failed() || writer.length() != header_.size()) return fail(CR_ERR_BUFFER);
  return CR_OK;
}

}  // namespace core::netcrypt
