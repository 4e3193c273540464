// The central subscriber's key for one file: subscriber 1 of a network
// holds the pair keys with every subscriber, so a file written for another
// subscriber r can be read with a one-entry key made of entry r of its
// installed network key file.
#pragma once

#include <cstdint>
#include <string>

#include "core/binding/core_table.h"

namespace operations {

// The buffer handed to cr_netbuf_load: network, recipient, own number 1
// (16 bits each, little-endian), then the recipient's 36-byte entry twice.
constexpr int composite_key_size = 78;
constexpr int net_entry_size = 36;

// Builds the buffer from the installed key file `key_file` and the
// encrypted file `encrypted` and loads it with `flag`. 12 when the key
// file does not open; 0 with no key when the user is not subscriber 1, or
// when either file is too short for the fields read (the encrypted file's
// recipient in bytes 6-7, the entry at 6 + 36 x recipient); otherwise the
// result of cr_netbuf_load. The entry and the buffer are wiped after use.
// `central`, when given, tells whether the key file is subscriber 1's.
int load_composite_key(const binding::CoreTable& core, cr_handle context, const std::string& key_file,
                       const std::string& encrypted, int flag, cr_handle* net_key, bool* central = nullptr);

}  // namespace operations
