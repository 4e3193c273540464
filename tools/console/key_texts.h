// The console's texts of the shared key steps, exactly as it prints them.
#pragma once

#include "operations/keys/generator_key.h"
#include "operations/keys/main_key.h"
#include "operations/keys/sign_key_loading.h"
#include "operations/keys/user_certs.h"

namespace console {

const operations::GeneratorKeyTexts& generator_key_texts();
const operations::MainKeyTexts& main_key_texts();
const operations::UserCertTexts& user_cert_texts();
const operations::SignKeyTexts& sign_key_texts();

}  // namespace console
