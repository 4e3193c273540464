// Answers of the USB token (PC/SC or its driver) and the driver's token
// list are outside bytes: reading any of them must stay inside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/carrier/token_protocol.h"

namespace tp = core::token_protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t* body = data + 1;
  const std::size_t length = size - 1;
  // Exact-size copies, so that the sanitizer sees any read past the end.
  std::vector<std::uint8_t> answer(body, body + length);
  if (data[0] & 1) {
    tp::DriverToken token;
    if (tp::pick_driver_token(answer.data(), answer.size(), token)) {
      std::uint8_t serial[6], rom[8];
      for (int w = 0; w < 6; ++w) serial[w] = static_cast<std::uint8_t>(token.serial[w]);
      tp::rom_from_serial(serial, rom);
    }
    return 0;
  }
  // A page read (32 bytes wanted at an offset) or an identification (8).
  const std::size_t wanted = (data[0] & 2) ? 32 : 8;
  const std::size_t offset = (data[0] >> 2) % wanted;
  int status = tp::answer_status(answer.data(), answer.size());
  if (status == 0 && tp::answer_has_data(answer.size(), wanted)) {
    std::uint8_t out[32];
    std::memcpy(out, answer.data() + offset, wanted - offset);
  }
  return 0;
}
