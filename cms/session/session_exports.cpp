// Exports of the crypto-core binding and the user session.
#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/session/crypto_context.h"
#include "cms/binding/export_guard.h"
#include "cms/session/session.h"

namespace {

constexpr int kPublicKeyLength = 64;

// Opens the session context if there is none, then loads a key into the session. A context already
// open is kept, so later loads reuse it and skip the binding step.
int load_user(bool close_held_key, int ext_flag, const char* key_file, int key_option, const char* password,
              int password_length) {
  cms::Session& s = cms::session();
  if (s.context == 0) {
    int bound = cms::bind_core(nullptr, 0);
    if (bound != CMS_OK) return bound;
    // Mode 1 is asked for when no key file is named, else mode 0. The return code is dropped
    // because the handle, still 0 on failure, tells the outcome.
    cms::init_crypto_context(key_file == nullptr ? 1 : 0, nullptr, &s.context);
    if (s.context == 0) return CMS_ERR_NO_CONTEXT;
  }
  const cms::CoreFunctions& f = cms::core();
  if (close_held_key && s.key != 0 && f.elgkey_close != nullptr) f.elgkey_close(s.context, s.key);
  // Cleared before the load, so a load that fails cannot leave the session pointing at a key that
  // was just closed.
  s.key = 0;
  if (f.load_elgkey_ext == nullptr) return CMS_ERR_CORE_LEVEL;
  // The core reports an id and a name for the key; they are received here and not passed on.
  char id[100] = {};
  int id_size = sizeof id;
  char name[100] = {};
  int name_size = sizeof name;
  return f.load_elgkey_ext(s.context, password, password_length, key_file, key_option, id, &id_size, name,
                           &name_size, ext_flag, &s.key);
}

}  // namespace

extern "C" {

int InitTorvexFunctions(CmsModule module, int featureLevel) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return cms::bind_core(module, featureLevel);
}

int LoadUser(const char* keyFile, int keyOption, const char* password, int passwordLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return load_user(true, 0, keyFile, keyOption, password, passwordLength);
}

int LoadUserEx(int extFlag, const char* keyFile, int keyOption, const char* password, int passwordLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return load_user(false, extFlag, keyFile, keyOption, password, passwordLength);
}

// The session takes over handles the caller opened: a later CloseUser closes this key and ends
// this context as if LoadUser had made them.
int UseUser(CmsModule module, CmsHandle context, CmsHandle key) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (module != nullptr) cms::bind_core(module, 0);
  cms::session().context = context;
  cms::session().key = key;
  return CMS_OK;
}

int CloseUser(void) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  cms::Session& s = cms::session();
  const cms::CoreFunctions& f = cms::core();
  // The key goes first because closing it needs the context. Both calls go through the bound
  // functions, so the core is forgotten last.
  if (s.key != 0 && f.elgkey_close != nullptr) f.elgkey_close(s.context, s.key);
  if (s.context != 0 && f.uninit != nullptr) f.uninit(s.context);
  s = cms::Session{};
  cms::forget_core();
  return CMS_OK;
}

int GetLoadedUserKey(CmsHandle* context, CmsHandle* key, uint8_t* publicKey, int* length) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  // Both handles are written before the length is checked, so a caller that wants just the handles
  // gets them even when the answer is CMS_ERR_PARAM for a null length.
  if (context != nullptr) *context = cms::session().context;
  if (key != nullptr) *key = cms::session().key;
  if (length == nullptr) return CMS_ERR_PARAM;
  if (publicKey == nullptr) {
    *length = kPublicKeyLength;
    return CMS_OK;
  }
  int bound = cms::bind_core(nullptr, 0);
  if (bound != CMS_OK) return bound;
  // The derivation runs in a context of its own; from the session it takes the private key handle.
  cms::TemporaryContext temporary;
  if (temporary.result() != CMS_OK) return temporary.result();
  uint8_t derived[kPublicKeyLength];
  int result = cms::session_public_key(temporary.handle(), cms::session().key, derived);
  if (result != CMS_OK) return result;
  // Checked after the derivation, so a failure to derive the key is reported ahead of a buffer
  // that is too short.
  if (*length < kPublicKeyLength) {
    *length = kPublicKeyLength;
    return CMS_ERR_BUFFER;
  }
  for (int i = 0; i < kPublicKeyLength; ++i) publicKey[i] = derived[i];
  return CMS_OK;
}

}  // extern "C"
