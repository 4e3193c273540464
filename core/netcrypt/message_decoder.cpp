/*
 * Turns a message that arrives in arbitrary pieces back into data, as a state machine driven by
 * add. The head is gathered part by part in head_, then open checks it against the network key,
 * loads the message key and starts the stream; from there the body goes chunk by chunk to the
 * sink. Key changes follow the table in the head, at the same byte counts as in the encoder. start
 * must come first and finish last, since the imitation value over the whole body is compared only
 * there.
 */
#include "core/netcrypt/message_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/byte_reader.h"
#include "core/compress/lz_format.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core::netcrypt {
namespace {

// Reads little-endian, so bytes 34 12 give 0x1234. The caller must have made sure that two bytes
// are there.
std::uint16_t u16_at(const std::uint8_t* p) {
  std::uint16_t value = 0;
  ByteReader(p, 2).get_u16_le(&value);
  return value;
}

std::uint32_t u32_at(const std::uint8_t* p) {
  std::uint32_t value = 0;
  ByteReader(p, 4).get_u32_le(&value);
  return value;
}

}  // namespace

MessageDecoder::MessageDecoder() = default;

MessageDecoder::~MessageDecoder() {
  // The context has to be wiped while it still exists; the unique_ptr frees it after this body. It
  // is null when the head never got as far as open.
  if (ctx_) gost_cipher_wipe(ctx_.get());
  stream_.wipe();
  platform::secure_wipe_object(kept_);
  if (!chunk_.empty()) platform::secure_wipe(chunk_.data(), chunk_.size());
  if (!plain_.empty()) platform::secure_wipe(plain_.data(), plain_.size());
  if (!piece_.empty()) platform::secure_wipe(piece_.data(), piece_.size());
}

cr_result MessageDecoder::fail(cr_result code) {
  // The first error wins, and later calls of add and finish return it without touching the stream.
  if (error_ == CR_OK) error_ = code;
  phase_ = Phase::failed;
  return error_;
}

void MessageDecoder::start(NetKeyAccess& key) {
  // The key is borrowed and must outlive the decoding. Phase, head and error are not reset here,
  // so one decoder serves one message.
  key_ = &key;
  head_.reserve(LONG_HEADER_SIZE + TABLE_COUNT_SIZE + UKM_SIZE);
  chunk_.assign(CHUNK, 0);
  plain_.assign(CHUNK, 0);
}

cr_result MessageDecoder::add(const std::uint8_t* data, std::size_t size, MessageSink& out) {
  if (error_ != CR_OK) return error_;
  if (key_ == nullptr) return fail(CR_ERR_PARAM);
  while (size > 0) {
    switch (phase_) {
      case Phase::header:
      case Phase::table_count:
      case Phase::table:
      case Phase::ukm: {
        // need_ is the total head_ must reach, not the size of the current part. With a 48-byte
        // header and pieces of 30 and 30, the second piece gives 18 bytes and 12 stay for the next
        // part. gathered has to raise need_ or leave these phases, or the loop would take nothing
        // forever.
        const std::size_t take = std::min(size, need_ - head_.size());
        head_.insert(head_.end(), data, data + take);
        data += take;
        size -= take;
        if (head_.size() == need_) {
          const cr_result result = gathered(out);
          if (result != CR_OK) return fail(result);
        }
        break;
      }
      case Phase::length: {
        // Byte by byte, because the two length bytes may be split between pieces. From here need_
        // means the chunk's size.
        chunk_[filled_++] = *data++;
        --size;
        if (filled_ == CHUNK_LENGTH_SIZE) {
          need_ = u16_at(chunk_.data());
          filled_ = 0;
          // A chunk holds at least its check sum, and at most a data buffer.
          if (need_ < CHUNK_SUM_SIZE || need_ > static_cast<std::size_t>(CHUNK)) return fail(CR_ERR_DECRYPT);
          phase_ = Phase::chunk;
        }
        break;
      }
      case Phase::chunk: {
        // A chunk that lies whole in the caller's piece is deciphered from there without a copy;
        // otherwise it is put together in chunk_ across calls.
        if (filled_ == 0 && size >= need_) {
          const cr_result result = chunk(data, need_, out);
          if (result != CR_OK) return fail(result);
          data += need_;
          size -= need_;
        } else {
          const std::size_t take = std::min(size, need_ - filled_);
          std::memcpy(chunk_.data() + filled_, data, take);
          filled_ += take;
          data += take;
          size -= take;
          if (filled_ < need_) break;
          const cr_result result = chunk(chunk_.data(), need_, out);
          if (result != CR_OK) return fail(result);
        }
        filled_ = 0;
        // Plain chunks have no length before them, so that phase stays as it is and need_ remains
        // CHUNK. A shorter tail waits in chunk_ for finish.
        if (shape_.compressed) phase_ = Phase::length;
        break;
      }
      case Phase::failed:
        return error_;
    }
  }
  return CR_OK;
}

// A part of the head is whole: on to the next part, or open the message.
cr_result MessageDecoder::gathered(MessageSink&) {
  switch (phase_) {
    case Phase::header:
      // The long form passes here twice: at the short size it asks for the rest, and at the long
      // size it goes on to the table.
      if (head_.size() == HEADER_SIZE) {
        shape_ = header_shape(head_[AT_KIND], head_[AT_FORM]);
        if (shape_.long_form) {
          need_ = LONG_HEADER_SIZE;
          return CR_OK;
        }
      }
      table_at_ = head_.size();
      if (shape_.table) {
        phase_ = Phase::table_count;
        need_ += TABLE_COUNT_SIZE;
        return CR_OK;
      }
      break;
    case Phase::table_count: {
      const std::uint32_t count = u32_at(head_.data() + table_at_);
      // Checked before need_ grows, so the count in the message cannot make head_ larger than
      // TABLE_MAX entries.
      if (count > static_cast<std::uint32_t>(TABLE_MAX)) return CR_ERR_NOT_ENCRYPTED;
      table_entries_ = count;
      if (count > 0) {
        phase_ = Phase::table;
        need_ += static_cast<std::size_t>(count) * TABLE_ENTRY_SIZE;
        return CR_OK;
      }
      break;
    }
    default:
      break;
  }
  // The UKM comes last, whether or not a table preceded it; the phase test stops it from being
  // gathered a second time.
  if (shape_.ukm && phase_ != Phase::ukm) {
    phase_ = Phase::ukm;
    need_ += UKM_SIZE;
    return CR_OK;
  }
  return open();
}

cr_result MessageDecoder::open() {
  const std::uint8_t* h = head_.data();
  std::int64_t network = u16_at(h + AT_NETWORK);
  std::int64_t sender = u16_at(h + AT_SENDER);
  std::int64_t recipient = u16_at(h + AT_RECIPIENT);
  if (shape_.long_form) {
    const std::uint32_t n32 = u32_at(h + AT_LONG_NUMBERS);
    const std::uint32_t s32 = u32_at(h + AT_LONG_NUMBERS + 4);
    const std::uint32_t r32 = u32_at(h + AT_LONG_NUMBERS + 8);
    // The short fields must hold the low 16 bits of the long numbers: network 70000 stands as 4464
    // in the short field. The 64-bit variables keep numbers above INT_MAX positive for the range
    // checks below.
    if ((n32 & 0xFFFF) != network || (s32 & 0xFFFF) != sender || (r32 & 0xFFFF) != recipient) {
      return CR_ERR_NOT_ENCRYPTED;
    }
    network = n32;
    sender = s32;
    recipient = r32;
  }
  NetKeyAccess& key = *key_;
  if (shape_.ukm && !key.pairwise()) return CR_ERR_NETKEY;
  const std::uint8_t form = static_cast<std::uint8_t>(h[AT_FORM] & ~FORM_LONG);
  // Kind and form must agree: plain with plain, compressed with compressed. Any other pair is
  // refused.
  if (shape_.base_kind == KIND_PLAIN ? form != FORM_PLAIN
                                     : shape_.base_kind != KIND_COMPRESSED || form != FORM_COMPRESSED) {
    return CR_ERR_NOT_ENCRYPTED;
  }
  if (sender < 1 || sender > key.count()) return CR_ERR_NETKEY;
  if (network != key.network()) return CR_ERR_USER_NUMBER;
  if (recipient != key.own_number() && recipient != 0) return CR_ERR_USER_NUMBER;
  if (shape_.ukm) {
    const std::uint8_t* ukm = h + head_.size() - UKM_SIZE;
    std::uint8_t current[UKM_SIZE];
    key.ukm(current);
    if (std::memcmp(current, ukm, UKM_SIZE) != 0 && key.adopt_ukm(ukm) != CR_OK) return CR_ERR_FILE_KEY;
  }

  ctx_.reset(new (std::nothrow) gost_cipher_ctx(key.main_cipher()));
  if (!ctx_) return CR_ERR_NO_MEMORY;
  std::uint8_t entry[ENTRY_SIZE];
  // A message to everyone (recipient 0) uses entry 0, others the sender's entry. The sender was
  // checked against the count above, so the cast loses nothing.
  const bool loaded = key.entry(recipient == 0 ? 0 : static_cast<std::int32_t>(sender), entry) &&
                      load_pair_key(*ctx_, entry);
  platform::secure_wipe(entry, sizeof entry);
  if (!loaded) return CR_ERR_NETKEY;
  std::uint8_t check[CHECK_SIZE];
  open_message_key(*ctx_, h + AT_KEY_FIELD, check);
  // A wrong key shows here, before any of the body is deciphered.
  if (std::memcmp(check, h + AT_KEY_CHECK, CHECK_SIZE) != 0) return CR_ERR_FILE_KEY;
  keep_message_key(*ctx_, kept_);
  std::uint8_t start[START_SIZE];
  std::memcpy(start, h, START_SIZE);
  // The encoder starts its stream before it knows whether a table will be needed, so its start
  // bytes carry the bare kind. The table and UKM flags must come off here too, or the two streams
  // would start from different bytes.
  start[AT_KIND] = shape_.base_kind;
  stream_.start(ctx_.get(), h + AT_KEY_FIELD + SYNCHRO_AT, start);

  if (shape_.compressed) {
    lz_.reset(new (std::nothrow) core::lz::LzDecompressor);
    if (!lz_) return CR_ERR_NO_MEMORY;
    piece_.assign(core::lz::BLOCK_MAX, 0);
    phase_ = Phase::length;
  } else {
    phase_ = Phase::chunk;
    need_ = CHUNK;
  }
  filled_ = 0;
  return CR_OK;
}

cr_result MessageDecoder::next_key() {
  // Entries are used in the order they stand; a body that needs more changes than the table holds
  // fails here.
  if (table_used_ == table_entries_) return CR_ERR_FILE_KEY;
  const std::uint8_t* entry = head_.data() + table_at_ + TABLE_COUNT_SIZE + table_used_ * TABLE_ENTRY_SIZE;
  ++table_used_;
  std::uint8_t check[CHECK_SIZE];
  open_message_key(*ctx_, entry, check);
  if (std::memcmp(check, entry + KEY_FIELD_SIZE, CHECK_SIZE) != 0) return CR_ERR_FILE_KEY;
  keep_message_key(*ctx_, kept_);
  stream_.restart_count();
  return CR_OK;
}

cr_result MessageDecoder::chunk(const std::uint8_t* data, std::size_t size, MessageSink& out) {
  // Must match the encoder's test exactly. With 16384-byte chunks and a limit of 4,000,000, 244
  // chunks make 3,997,696 and the 245th would pass the limit, so it is the first under the new
  // key.
  if (stream_.count() + static_cast<std::int64_t>(size) > REKEY_AFTER) {
    const cr_result changed = next_key();
    if (changed != CR_OK) return changed;
  }
  if (!ensure_message_key(*ctx_, kept_)) return CR_ERR_CIPHER;
  stream_.decipher(data, plain_.data(), size);
  if (!shape_.compressed) return out.write(plain_.data(), size) ? CR_OK : CR_ERR_WRITE_FILE;
  // Cannot wrap: add refused compressed chunks shorter than the check sum.
  const std::size_t block = size - CHUNK_SUM_SIZE;
  if (u16_at(plain_.data() + block) != chunk_sum(plain_.data(), block)) return CR_ERR_DECRYPT;
  int produced = core::lz::BLOCK_MAX;
  if (block > static_cast<std::size_t>(core::lz::BLOCK_INPUT_MAX) ||
      core::lz::lz_uncompress_block(*lz_, plain_.data(), static_cast<int>(block), piece_.data(), &produced) !=
          CR_OK) {
    return CR_ERR_COMPRESS;
  }
  return out.write(piece_.data(), static_cast<std::size_t>(produced)) ? CR_OK : CR_ERR_WRITE_FILE;
}

cr_result MessageDecoder::finish(MessageSink& out) {
  if (error_ != CR_OK) return error_;
  if (key_ == nullptr) return fail(CR_ERR_PARAM);
  switch (phase_) {
    case Phase::header:
      return fail(CR_ERR_LENGTH);
    case Phase::table_count:
    case Phase::table:
    case Phase::ukm:
      return fail(CR_ERR_BUFFER);
    case Phase::length:
      // A compressed body may end only between chunks; a single length byte left over means it was
      // cut.
      if (filled_ != 0) return fail(CR_ERR_DECRYPT);
      break;
    case Phase::chunk:
      if (shape_.compressed) return fail(CR_ERR_DECRYPT);
      if (filled_ > 0) {
        const cr_result result = chunk(chunk_.data(), filled_, out);
        filled_ = 0;
        if (result != CR_OK) return fail(result);
      }
      break;
    case Phase::failed:
      return error_;
  }
  // Unused entries mean that the table and the body's length do not belong together.
  if (table_used_ != table_entries_) return fail(CR_ERR_NOT_ENCRYPTED);
  std::uint8_t imitation[CHECK_SIZE];
  stream_.imitation(imitation);
  if (std::memcmp(imitation, head_.data() + AT_IMITO, CHECK_SIZE) != 0) return fail(CR_ERR_DECRYPT);
  return CR_OK;
}

}  // namespace core::netcrypt
