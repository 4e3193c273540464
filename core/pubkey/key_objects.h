// The objects behind public-key and private-key handles, and the one way
// every new object gets its handle.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/core_object.h"
#include "core/cr_api.h"

struct cr_context;

constexpr int KEY_ID_FIELD_SIZE = 32;     // the stored identifier field, zero-padded
constexpr int PUBLIC_KEY_RECORD_SIZE = 256;
constexpr int PRIVATE_KEY_SIZE = 32;

// A public key: its 256-byte record (see public_key_record.h) and the name
// it goes by. It belongs to no context: cr_uninit leaves it.
struct cr_pubkey final : CoreObject {
  std::uint8_t record[PUBLIC_KEY_RECORD_SIZE] = {};
  char id[KEY_ID_FIELD_SIZE + 1] = {};
  std::atomic<int> param_set{2};  // 1..5; cr_set_param may change it during a call

  void release() override;
};

// A loaded private key of a context.
struct cr_elgkey final : CoreObject {
  std::uint8_t key[PRIVATE_KEY_SIZE] = {};
  char id[KEY_ID_FIELD_SIZE + 1] = {};
  std::atomic<int> param_set{2};  // 1..5; cr_set_param may change it during a call
  cr_context* context = nullptr;

  cr_context* owner() const override { return context; }
  // Wipes the key and identifier and frees the object.
  void release() override;
};

namespace core {

// Copies an identifier of at most 32 characters, stopping at the first zero,
// into a 33-byte buffer with its terminating zero.
void copy_key_id(char out[KEY_ID_FIELD_SIZE + 1], const char* id);
// The stored form: the same characters padded with zeros to 32 bytes.
void key_id_field(std::uint8_t out[KEY_ID_FIELD_SIZE], const char* id);

// The identifier export's answer: 3 when empty, 49 with length + 1 when
// the buffer is smaller, else the text with its zero and *size = length.
cr_result give_key_id(const char* id, char* buffer, int* size);

}  // namespace core

namespace core {

// The public-key information export's answer, for the identifier and the
// record the caller asked for (null buffers are skipped): CR_ERR_BUFFER
// with the size needed when a buffer is too small, else each one with its
// length.
cr_result give_pubkey_info(const cr_pubkey& key, char* id, int* id_size, void* record, int* record_size);

}  // namespace core
