// EncryptCms: a buffer enciphered for up to 100 recipients, each known by
// its 64-byte public key and the letter of its parameter set, into an
// enveloped message. The crypto core's cr_ssl_ functions do the
// cryptography; this library copies the data once into the buffer they
// encipher in place and builds the message around what they return.
#include <climits>
#include <cstring>

#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/session/crypto_context.h"
#include "cms/envelope/encryption_work_area.h"
#include "cms/envelope/enveloped_message_writer.h"
#include "cms/binding/export_guard.h"
#include "cms/envelope/secret_buffer.h"

namespace {

// cr_ssl_encrypt_data may write this far past the content.
constexpr std::size_t kSpareBytes = 10;
constexpr uint32_t kMaxContentBytes = INT_MAX - kSpareBytes;

bool arguments_valid(int recipient_count, const uint8_t* keys, const char* letters, const uint8_t* data,
                     uint32_t data_length, const uint32_t* length) {
  if (recipient_count < 1 || recipient_count > cms::kMaxRecipients || keys == nullptr || letters == nullptr ||
      data == nullptr || data_length == 0 || data_length > kMaxContentBytes || length == nullptr)
    return false;
  uint8_t parameters[cms::kEphemeralParametersBytes];
  for (int i = 0; i < recipient_count; ++i)
    if (!cms::ephemeral_key_parameters(letters[i], parameters)) return false;
  return true;
}

}  // namespace

extern "C" int EncryptCms(int recipientCount, const uint8_t* recipientKeys, const char* letters, const uint8_t* data,
                          uint32_t dataLength, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (!arguments_valid(recipientCount, recipientKeys, letters, data, dataLength, inOutLength)) return CMS_ERR_PARAM;
  int result = cms::bind_core(nullptr, 74);
  if (result != CMS_OK) return result;
  cms::TemporaryContext context;
  if (context.result() != CMS_OK) return context.result();

  cms::EncryptionWorkArea area;
  cms::SecretBuffer content(std::size_t{dataLength} + kSpareBytes);
  cms::SecretBuffer content_key(cms::kContentKeyBytes);
  if (!area.allocated() || content.data() == nullptr || content_key.data() == nullptr) return CMS_ERR_NO_MEMORY;
  std::memcpy(content.data(), data, dataLength);
  uint8_t iv[cms::kIvBytes] = {};
  const cms::CoreFunctions& f = cms::core();
  result = f.ssl_encrypt_data(context.handle(), content.data(), static_cast<int>(dataLength), iv, content_key.data());
  if (result != CMS_OK) return result;
  for (int i = 0; i < recipientCount; ++i) {
    std::memcpy(area.recipient_key(i), recipientKeys + cms::kPublicKeyBytes * static_cast<std::size_t>(i),
                cms::kPublicKeyBytes);
    result = f.ssl_encrypt_key(context.handle(), area.encrypted_key(i), area.mac(i), content_key.data(), area.ukm(i),
                               area.recipient_key(i), letters[i], area.ephemeral_key(i));
    if (result != CMS_OK) return result;
  }
  content_key.release();
  const cms::EncryptedContent encrypted = {&content, dataLength, iv};
  return cms::write_enveloped_message(area, letters, recipientCount, encrypted, out, inOutLength);
}
