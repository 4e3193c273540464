// Where the encoder's body and the decoder's data go.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core::netcrypt {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // False when the bytes could not all be taken (47).
  virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
};

}  // namespace core::netcrypt
