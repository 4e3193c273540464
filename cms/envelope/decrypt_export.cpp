// DecryptCms: the content of an enveloped message for the session's key.
// The recipient is the one whose subjectKeyIdentifier is the session key's
// 64-byte public key; cr_ssl_decrypt_data deciphers a copy of the content
// in place, and only a decryption that answers 0 reaches the caller.
#include <climits>
#include <cstring>

#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/session/crypto_context.h"
#include "cms/envelope/enveloped_message_reader.h"
#include "cms/binding/export_guard.h"
#include "cms/envelope/secret_buffer.h"
#include "cms/session/session.h"
#include "platform/secure_wipe.h"

namespace {

// Room past the content, as the encryption gives.
constexpr std::size_t kSpareBytes = 10;

}  // namespace

extern "C" int DecryptCms(uint8_t* message, uint32_t messageLength, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (message == nullptr || messageLength == 0 || inOutLength == nullptr) return CMS_ERR_PARAM;
  int result = cms::bind_core(nullptr, 74);
  if (result != CMS_OK) return result;
  const cms::Session session = cms::session();
  if (session.key == 0) return CMS_ERR_NO_SESSION_KEY;
  // The message is read first: one that is no enveloped message costs no
  // key derivation.
  cms::EnvelopedMessageReader reader;
  result = reader.read(message, messageLength);
  if (result != CMS_OK) return result;
  uint8_t public_key[cms::kPublicKeyBytes];
  {
    cms::TemporaryContext context;
    if (context.result() != CMS_OK) return context.result();
    result = cms::session_public_key(context.handle(), session.key, public_key);
    if (result != CMS_OK) return result;
  }
  cms::RecipientFields fields;
  result = reader.recipient(public_key, fields);
  if (result != CMS_OK) return result;
  uint32_t length = 0;
  result = reader.content(nullptr, &length);
  if (result != CMS_OK) return result;
  if (length > INT_MAX - kSpareBytes) return CMS_ERR_SEEK;
  if (out == nullptr || *inOutLength < length) {
    *inOutLength = length;
    return out == nullptr ? CMS_OK : CMS_ERR_BUFFER;
  }

  cms::SecretBuffer content(std::size_t{length} + kSpareBytes);
  if (content.data() == nullptr) return CMS_ERR_NO_MEMORY;
  uint32_t read = length;
  if (length != 0) result = reader.content(content.data(), &read);
  if (result != CMS_OK) return result;
  result = cms::core().ssl_decrypt_data(session.key, fields.mac, fields.encrypted_key, fields.ephemeral_key,
                                        fields.ukm, fields.iv, content.data(), static_cast<int>(length));
  platform::secure_wipe_object(fields);
  if (result != CMS_OK) return result;
  std::memcpy(out, content.data(), length);
  *inOutLength = length;
  return CMS_OK;
}
