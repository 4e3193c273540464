// The ASN.1 library's decoders on any bytes: Asn1DecodeItem over the test
// descriptors (ANY, EXPLICIT, CHOICE, lists, segments, DEFAULTs), the
// object identifier, GOST parameter, time, PEM and Base64 readers. What
// decodes encodes, and decoding that encoding and encoding again gives the
// same bytes. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/engine/engine.h"
#include "asn1/tests/test_descriptors.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void engine_round_trip(const Asn1TypeDescriptor* d, const uint8_t* data, std::size_t size) {
  void* value = nullptr;
  uint32_t consumed = 0;
  if (Asn1DecodeItem(data, static_cast<uint32_t>(size), d, &value, &consumed) != 0) return;
  require(consumed <= size);
  std::vector<uint8_t> first;
  if (value != nullptr && asn1::encode_to_vector(value, d, &first) == 0) {
    void* again = nullptr;
    require(Asn1DecodeItem(first.data(), static_cast<uint32_t>(first.size()), d, &again, &consumed) == 0);
    require(consumed == first.size());
    std::vector<uint8_t> second;
    require(asn1::encode_to_vector(again, d, &second) == 0);
    require(first == second);
    FreeAsn1Object(d, again);
  }
  void* copy = nullptr;
  if (asn1::copy_value(d, value, &copy) == 0) FreeAsn1Object(d, copy);
  FreeAsn1Object(d, value);
}

void other_readers(uint8_t pick, const uint8_t* data, std::size_t size) {
  const auto length = static_cast<uint32_t>(size);
  std::vector<uint8_t> out(size + 300);
  uint32_t out_size = static_cast<uint32_t>(out.size());
  switch (pick % 8) {
    case 0: {
      uint8_t oid[256];
      uint32_t oid_size = sizeof oid;
      if (DecodeAsn1Oid(data, length, oid, &oid_size) == 0) {
        char text[2048];
        uint32_t text_size = sizeof text;
        if (ConvertOidToString(oid, text, &text_size) == 0) {
          // The text converts back (unless past the limits) to what reads as
          // the same text.
          uint8_t back[256];
          uint32_t back_size = sizeof back;
          if (ConvertStringToOid(text, back, &back_size) == 0) {
            char again[2048];
            uint32_t again_size = sizeof again;
            require(ConvertOidToString(back, again, &again_size) == 0);
            require(std::strcmp(text, again) == 0);
          }
        }
      }
      break;
    }
    case 1: {
      int8_t mode;
      int ids[3];
      DecodeAlgorithmGostR34102001Parameters(data, length, &mode, &ids[0], &ids[1], &ids[2]);
      uint8_t a[256], b[256], c[256];
      uint32_t sa = sizeof a, sb = sizeof b, sc = sizeof c;
      DecodeAlgorithmGostR34102001ParameterOids(data, length, &mode, a, &sa, b, &sb, c, &sc);
      uint8_t iv[64], set[256];
      uint32_t iv_size = sizeof iv, set_size = sizeof set;
      DecodeGost2814789Parameters(data, length, iv, &iv_size, set, &set_size);
      break;
    }
    case 2: {
      LibraryTime* time = nullptr;
      require(CreateLibraryTime(&time) == 0);
      DecodeTime(data, length, time);
      FreeLibraryTime(time);
      break;
    }
    case 3:
      if (DecodePem(data, length, out.data(), &out_size) == 0) require(out_size <= size);
      break;
    case 4: {
      // In place, as the typed Decode functions do.
      std::vector<uint8_t> buffer(data, data + size);
      uint32_t buffer_size = length;
      if (DecodePem(buffer.data(), length, buffer.data(), &buffer_size) != 0)
        require(size == 0 || std::memcmp(buffer.data(), data, size) == 0);
      break;
    }
    case 5:
      if (DecodeFromBase64(data, length, out.data(), &out_size) == 0) require(out_size <= size);
      break;
    case 6: {
      uint8_t cls, constructed;
      uint32_t tag, content_length, header_length;
      int indefinite;
      if (size > 0) GetAsn1ObjectInfo(data, length, &cls, &constructed, &tag, &content_length, &indefinite,
                                      &header_length);
      break;
    }
    default: {
      uint32_t text_size = 0;
      if (size > 0 && EncodePem(data, length, "X", nullptr, &text_size) == 0) {
        std::vector<uint8_t> text(text_size);
        require(EncodePem(data, length, "X", text.data(), &text_size) == 0);
        uint32_t back_size = out_size;
        require(DecodePem(text.data(), text_size, out.data(), &back_size) == 0);
        require(back_size == size && std::memcmp(out.data(), data, size) == 0);
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  ++data;
  --size;
  constexpr std::size_t count = sizeof asn1_test::kAllDescriptors / sizeof asn1_test::kAllDescriptors[0];
  if (pick < 0xC0)
    engine_round_trip(asn1_test::kAllDescriptors[pick % count], data, size);
  else
    other_readers(pick, data, size);
  return 0;
}
