# Signature keys: key passwords, the key-protection value, private key
# files, carrier key slots, the master key and its record, and their exports.
target_sources(zarn_core_services PRIVATE
  keys/key_file_install.cpp
  keys/key_password.cpp
  keys/key_protection.cpp
  keys/key_slots.cpp
  keys/master_key_record.cpp
  keys/private_key_file.cpp
  keys/signing_keys.cpp
  signkey_exports.cpp
  signkey_load_exports.cpp
)
