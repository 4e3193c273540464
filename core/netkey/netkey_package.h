// A subscriber's package, cut by the key centre from the table: the
// subscriber key file ("<prefix>kl<NN><SSSS>.key": 0x0E, 1, the check
// value of 32 zero bytes under R, then R, a drawn transport key) and the
// pair-key file (".nkl": the package header, then the network entry's key
// and the pair keys, each enciphered under R with its check value under R).
//
// The key of a table entry is its value deciphered under the table key.
// The pair key of subscribers s and t (s != t) is the key of the XOR of
// their values; subscriber 1's own slot holds entry 1's key. Subscriber 1's
// package holds its pair keys with every subscriber 1..n; any other
// subscriber's only its pair key with subscriber 1.
#pragma once

#include <cstdint>
#include <string>

#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"

namespace core::netkey {

struct PackageRequest {
  std::uint32_t network = 0;
  int subscriber = 0;
  const std::uint8_t* table = nullptr;
  int table_length = 0;
  const std::uint8_t* table_key = nullptr;  // the table-key file's content
  int table_key_length = 0;
  std::wstring key_path;   // the subscriber key file
  std::wstring pair_path;  // the pair-key file
};

// The two files' names for an output prefix.
std::string package_key_name(const char* prefix, std::uint32_t network, int subscriber);
std::string package_pair_name(const char* prefix, std::uint32_t network, int subscriber);

// Cuts the package. 46 for a name length byte above 200; 40 for another
// network in the table, a subscriber below 1 or above the count, a wrong
// sum, a table-key file not starting with 1 or whose check value is not
// its key's; 49 when the table ends before entry 0 or a pair's entry, 32
// before the subscriber's own; 32 for a table-key content not of 38 bytes; 44 when a key does not come out
// steady; 25; 12 when the key file cannot be created, 47 when a file is
// not written. Both files are moved into place together, only when both
// are complete.
cr_result package_cut(gost_cipher_ctx* engine, const PackageRequest& request);

}  // namespace core::netkey
