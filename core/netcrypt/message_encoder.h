// Enciphering a message: data in, body out chunk by chunk, and at the end
// the header with its re-keying table and key-agreement block. Plain chunks
// are exactly 16384 bytes whatever the pieces the data comes in; compressed
// chunks hold 8704 data bytes each (the last one fewer). The encoder is
// large (buffers, the compressor): make it on the heap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/compress/lz_compress.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/netcrypt/message_format.h"
#include "core/netcrypt/message_keys.h"
#include "core/netcrypt/message_sink.h"
#include "core/netcrypt/message_stream.h"
#include "core/netcrypt/net_key_access.h"

namespace core::netcrypt {

class MessageEncoder {
 public:
  MessageEncoder();
  ~MessageEncoder();
  MessageEncoder(const MessageEncoder&) = delete;
  MessageEncoder& operator=(const MessageEncoder&) = delete;

  // Starts a message from the key's own subscriber to `recipient` (0:
  // every subscriber of the network). 42 for a key without entries,
  // network or own number, or whose entry does not check; 4 for a
  // recipient below 0 or above the key's count, or other than 1 when the
  // key is not subscriber 1's; 1 when a pairwise key's new UKM cannot be
  // made; the generator's code; 5 when the message key cannot be made.
  cr_result start(NetKeyAccess& key, std::int32_t recipient);

  // Takes data; every chunk that fills is enciphered and written. 47 when
  // the sink refuses; 5 or 48 when a chunk cannot be made. An error sticks.
  cr_result add(const std::uint8_t* data, std::size_t size, MessageSink& body);

  // Enciphers the rest and makes the header: 3 when no data came.
  cr_result finish(MessageSink& body);

  // After finish: the whole header (table and UKM included).
  const std::vector<std::uint8_t>& header() const { return header_; }

  // From the start: the header's length as it stands without a table.
  std::int64_t header_length_with(int table_entries) const {
    return header_length(long_form_, table_entries, has_ukm_);
  }
  bool compressed() const { return compressed_; }

  // Test hook: the bytes one key may encipher, in place of 4,000,000.
  void set_rekey_after(std::int64_t bytes) { rekey_after_ = bytes; }

 private:
  cr_result fail(cr_result code);
  cr_result chunk(const std::uint8_t* data, std::size_t size, MessageSink& body);
  cr_result change_key();

  std::unique_ptr<gost_cipher_ctx> ctx_;
  std::unique_ptr<core::lz::LzCompressor> lz_;
  MessageStream stream_;
  KeptKey kept_ = {};
  NetKeyAccess* key_ = nullptr;
  bool compressed_ = false;
  bool long_form_ = false;
  bool has_ukm_ = false;
  std::int32_t network_ = 0;
  std::int32_t sender_ = 0;
  std::int32_t recipient_ = 0;
  std::uint8_t start_[START_SIZE] = {};
  std::uint8_t field_[KEY_FIELD_SIZE] = {};
  std::uint8_t check_[CHECK_SIZE] = {};
  std::uint8_t ukm_[UKM_SIZE] = {};
  std::vector<std::uint8_t> table_;  // entries, without the count
  std::vector<std::uint8_t> pending_;
  std::size_t filled_ = 0;
  std::vector<std::uint8_t> out_;
  std::int64_t taken_ = 0;
  std::vector<std::uint8_t> header_;
  std::int64_t rekey_after_ = REKEY_AFTER;
  cr_result error_ = CR_OK;
  bool started_ = false;
};

}  // namespace core::netcrypt
