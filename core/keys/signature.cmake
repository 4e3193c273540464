# Signatures on buffers, digests and files, and the signature blocks that
# carry them.
target_sources(zarn_core_services PRIVATE
  keys/signature_block.cpp
  keys/signature_block_io.cpp
  keys/signed_file.cpp
  keys/file_digest.cpp
  keys/digest_signing.cpp
  keys/file_signing.cpp
  keys/block_check.cpp
  signature_exports.cpp
)
