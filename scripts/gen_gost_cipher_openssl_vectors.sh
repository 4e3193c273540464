#!/usr/bin/env bash
# Writes core/gost/cipher/tests/data/gost_cipher_openssl.txt: CFB encipherments and
# imitation values computed by OpenSSL's GOST engine (Debian
# libengine-gost-openssl), the outside referee of the cipher engine's data
# modes. Run it again only to extend the set; the stored file is what the
# tests read (they cannot start programs).
#
#   CFB: openssl enc -engine gost -gost89 -K <key> -iv <synchro>. gost89 is
#     CFB under id-tc26-gost-28147-param-Z with CryptoPro key meshing, which
#     starts only after 1024 bytes, so messages stay within 1024 bytes.
#   Imitation: openssl dgst -engine gost -mac gost-mac -macopt hexkey:<key>
#     -macopt paramset:id-tc26-gost-28147-param-Z. For messages of one block
#     or less that engine appends a zero block and the engine does not, so
#     messages have two blocks or more (17 bytes: the last block zero-filled).
#
# Keys, synchros and messages are SHA-256 streams of fixed labels.
set -euo pipefail
cd "$(dirname "$0")/.."
out=core/gost/cipher/tests/data/gost_cipher_openssl.txt

# stream <label> <bytes>: hex of SHA-256(label/0) || SHA-256(label/1) || ...
stream() {
  local hex="" i=0
  while [ $(( ${#hex} / 2 )) -lt "$2" ]; do
    hex+=$(printf '%s/%d' "$1" "$i" | openssl dgst -sha256 -r | cut -d' ' -f1)
    i=$((i + 1))
  done
  printf '%s' "${hex:0:$(( $2 * 2 ))}"
}

unhex() { printf '%s' "$1" | xxd -r -p; }

{
  echo "# CFB encipherment (gost89) and imitation values (gost-mac) from OpenSSL's"
  echo "# GOST engine, S-box id-tc26-gost-28147-param-Z; written by"
  echo "# scripts/gen_gost_cipher_openssl_vectors.sh. Byte strings as they are on"
  echo "# the wire: Key = the 32 key bytes (K0 = bytes 0-3 little-endian),"
  echo "# Synchro = the 8-byte IV, Mac = the 4 bytes that engine prints."
  echo
  echo "[cfb]"
  for length in 8 16 24 64 200 512 1024; do
    key=$(stream "cfb key $length" 32)
    synchro=$(stream "cfb synchro $length" 8)
    plain=$(stream "cfb plain $length" "$length")
    cipher=$(unhex "$plain" | openssl enc -engine gost -gost89 -K "$key" -iv "$synchro" 2>/dev/null |
             xxd -p | tr -d '\n')
    printf 'Key = %s\nSynchro = %s\nPlain = %s\nCipher = %s\n\n' "$key" "$synchro" "$plain" "$cipher"
  done
  echo "[imito]"
  # "zero": 32 zero bytes, whose value under a key is the key's check value.
  for length in 16 17 23 32 zero 100 1000 1024; do
    key=$(stream "imito key $length" 32)
    if [ "$length" = zero ]; then
      data=$(printf '%064d' 0)
    else
      data=$(stream "imito data $length" "$length")
    fi
    mac=$(unhex "$data" | openssl dgst -engine gost -mac gost-mac -macopt "hexkey:$key" \
            -macopt paramset:id-tc26-gost-28147-param-Z 2>/dev/null | sed 's/.*= //')
    printf 'Key = %s\nData = %s\nMac = %s\n\n' "$key" "$data" "$mac"
  done
} > "$out"
echo "wrote $out"
