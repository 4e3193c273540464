// Deciphering a message that comes in pieces of any size: the header, its
// table and UKM are gathered, checked against the network key, and the
// body is deciphered chunk by chunk into the sink. Nothing the sink got
// may be trusted until finish returns 0: only then has the whole
// message's imitation value checked. The decoder is large: make it on the
// heap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/compress/lz_uncompress.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/netcrypt/message_format.h"
#include "core/netcrypt/message_keys.h"
#include "core/netcrypt/message_sink.h"
#include "core/netcrypt/message_stream.h"
#include "core/netcrypt/net_key_access.h"

namespace core::netcrypt {

class MessageDecoder {
 public:
  MessageDecoder();
  ~MessageDecoder();
  MessageDecoder(const MessageDecoder&) = delete;
  MessageDecoder& operator=(const MessageDecoder&) = delete;

  void start(NetKeyAccess& key);

  // Takes the next piece of the message. Errors (they stick):
  //  43 not a message of this format, or a header that contradicts itself
  //     (kind, form, long numbers, table count above 2000);
  //  42 a sender outside 1..count, a UKM for a key that is not pairwise, an
  //     entry that does not check;
  //  4  another network, a recipient other than the key's own number and 0;
  //  45 a message key or a table key whose check value differs, or a UKM
  //     that cannot be taken;
  //  44 a compressed chunk's length outside 2..16384 or a wrong check sum;
  //  48 a block that does not decompress; 47 the sink refused; 5 the key
  //     could not be kept loaded.
  cr_result add(const std::uint8_t* data, std::size_t size, MessageSink& out);

  // The end of the message: 3 when the header is not whole, 49 when the
  // table or the UKM is cut short, 44 for a cut chunk or an imitation value
  // that differs, 43 for table entries left unused.
  cr_result finish(MessageSink& out);

 private:
  enum class Phase { header, table_count, table, ukm, length, chunk, failed };

  cr_result fail(cr_result code);
  cr_result gathered(MessageSink& out);
  cr_result open();
  cr_result next_key();
  cr_result chunk(const std::uint8_t* data, std::size_t size, MessageSink& out);

  NetKeyAccess* key_ = nullptr;
  std::unique_ptr<gost_cipher_ctx> ctx_;
  std::unique_ptr<core::lz::LzDecompressor> lz_;
  MessageStream stream_;
  KeptKey kept_ = {};
  Phase phase_ = Phase::header;
  HeaderShape shape_;
  std::vector<std::uint8_t> head_;  // header, table count and entries, UKM
  std::size_t need_ = HEADER_SIZE;  // bytes of head_ (or of the chunk) to gather
  std::size_t table_at_ = 0;
  std::size_t table_entries_ = 0;
  std::size_t table_used_ = 0;
  std::vector<std::uint8_t> chunk_;
  std::size_t filled_ = 0;
  std::vector<std::uint8_t> plain_;
  std::vector<std::uint8_t> piece_;
  cr_result error_ = CR_OK;
};

}  // namespace core::netcrypt
