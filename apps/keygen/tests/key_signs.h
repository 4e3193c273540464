// The check every key-generation test ends with: the loaded key signs, the
// public key file's record checks the signature and refuses it changed;
// the key's handle and the context are closed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/cr_api.h"

namespace keygen_test {

inline void expect_key_signs(cr_handle context, cr_handle key, const std::string& public_file,
                             const char* identifier) {
  const char data[] = "платёжное поручение";
  unsigned char signature[64];
  int size = sizeof signature;
  EXPECT_EQ(cr_sign_buf(context, key, data, sizeof data, signature, &size), 0);
  cr_handle public_key = 0;
  EXPECT_EQ(cr_pkey_put(public_file.data(), identifier, &public_key), 0);
  EXPECT_EQ(cr_check_buf(context, public_key, data, sizeof data, signature, size), 0);
  signature[5] ^= 1;
  EXPECT_NE(cr_check_buf(context, public_key, data, sizeof data, signature, size), 0);
  cr_pkey_close(public_key);
  cr_elgkey_close(context, key);
  cr_uninit(context);
}

}  // namespace keygen_test
