/*
 * Wraps the streaming encoder and decoder for callers that hold a whole message in memory. Both
 * directions run start, add and finish into a private sink, and the caller's buffer receives data
 * only after finish has succeeded and the total was found to fit. The size argument carries the
 * output's room in and the resulting length out, so it also tells a caller how much room to retry
 * with.
 */
#include "core/netcrypt/message_buffers.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/netcrypt/message_decoder.h"
#include "core/netcrypt/message_encoder.h"
#include "core/netcrypt/message_format.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core::netcrypt {
namespace {

// Collects into memory; wiped when it goes.
class VectorSink final : public MessageSink {
 public:
  ~VectorSink() override {
    if (!bytes.empty()) platform::secure_wipe(bytes.data(), bytes.size());
  }
  bool write(const std::uint8_t* data, std::size_t size) override {
    // The cap keeps the collected size within an int32, which decode_buffer relies on when it
    // narrows it.
    if (bytes.size() + size > static_cast<std::size_t>(INT_MAX)) return false;
    try {
      bytes.insert(bytes.end(), data, data + size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

void clear(std::uint8_t* output, std::int32_t size) {
  // A null output or a size of zero or less is ignored, so decode_buffer can pass the caller's
  // *size unchecked.
  if (output != nullptr && size > 0) platform::secure_wipe(output, static_cast<std::size_t>(size));
}

}  // namespace

cr_result encode_buffer(NetKeyAccess& key, std::int32_t recipient, const std::uint8_t* input, std::int32_t length,
                        std::uint8_t* output, std::int32_t* size) {
  if (size == nullptr || length < 0 || (input == nullptr && length > 0)) return CR_ERR_PARAM;
  if (length == 0) {
    *size = 0;
    return CR_OK;
  }
  // Added in 64 bits, since a length near INT_MAX would overflow an int. 100 bytes of data ask for
  // 160.
  const std::int64_t room = static_cast<std::int64_t>(length) + ENCODE_ROOM;
  if (room > INT_MAX) return CR_ERR_PARAM;
  // The null test comes first, so a caller that only asks for the room may leave *size unset.
  if (output == nullptr || *size < room) {
    *size = static_cast<std::int32_t>(room);
    return CR_ERR_BUFFER;
  }
  if (!key.compressed()) {
    // A plain message's length is known before it is made: a short output
    // is answered without drawing keys or counting a pairwise key's use.
    const std::int64_t exact =
        header_length(needs_long_form(key.network(), key.own_number(), recipient), plain_key_changes(length),
                      key.pairwise()) +
        length;
    if (exact > INT_MAX) return CR_ERR_PARAM;
    if (*size < exact) {
      *size = static_cast<std::int32_t>(exact);
      return CR_ERR_BUFFER;
    }
  }
  std::unique_ptr<MessageEncoder> encoder(new (std::nothrow) MessageEncoder);
  if (!encoder) return CR_ERR_NO_MEMORY;
  VectorSink body;
  cr_result result = encoder->start(key, recipient);
  if (result == CR_OK) result = encoder->add(input, static_cast<std::size_t>(length), body);
  if (result == CR_OK) result = encoder->finish(body);
  // A body the sink could not take is a message over an int's reach.
  if (result == CR_ERR_WRITE_FILE) return CR_ERR_PARAM;
  if (result != CR_OK) return result;
  const std::vector<std::uint8_t>& header = encoder->header();
  const std::int64_t total = static_cast<std::int64_t>(header.size()) + static_cast<std::int64_t>(body.bytes.size());
  if (total > INT_MAX) return CR_ERR_PARAM;
  // A compressed message's length is known only here, after all the work. The message is dropped,
  // and a retry starts a new encoder that draws its key field again.
  if (total > *size) {
    *size = static_cast<std::int32_t>(total);
    return CR_ERR_BUFFER;
  }
  std::memcpy(output, header.data(), header.size());
  std::memcpy(output + header.size(), body.bytes.data(), body.bytes.size());
  *size = static_cast<std::int32_t>(total);
  return CR_OK;
}

cr_result decode_buffer(NetKeyAccess& key, const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                        std::int32_t* size) {
  if (size == nullptr || length < 0 || (input == nullptr && length > 0)) return CR_ERR_PARAM;
  if (length == 0) {
    *size = 0;
    return CR_OK;
  }
  // Taken before *size is overwritten; a missing output counts as no room.
  const std::int32_t capacity = output == nullptr ? 0 : *size;
  if (length < HEADER_SIZE) {
    clear(output, capacity);
    return CR_ERR_LENGTH;
  }
  std::unique_ptr<MessageDecoder> decoder(new (std::nothrow) MessageDecoder);
  if (!decoder) return CR_ERR_NO_MEMORY;
  VectorSink data;
  decoder->start(key);
  cr_result result = decoder->add(input, static_cast<std::size_t>(length), data);
  if (result == CR_OK) result = decoder->finish(data);
  if (result != CR_OK) {
    clear(output, capacity);
    return result;
  }
  const std::int32_t produced = static_cast<std::int32_t>(data.bytes.size());
  if (produced > capacity) {
    clear(output, capacity);
    *size = produced;
    return CR_ERR_BUFFER;
  }
  // With nothing produced the output may be null, and memcpy must not get a null pointer even for
  // zero bytes.
  if (produced > 0) std::memcpy(output, data.bytes.data(), data.bytes.size());
  *size = produced;
  return CR_OK;
}

}  // namespace core::netcrypt
