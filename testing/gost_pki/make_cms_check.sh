#!/bin/bash
# Signatures made by OpenSSL's GOST engine for the signature checks, added
# to a chain set made by make_cms_chain.sh (its keys and certificates are
# used, nothing of it is changed); committed in cms_chain/ beside it.
#   check_noattr_attached.p7s  user1, no signed attributes, content carried
#   check_noattr_detached.p7s  user1, no signed attributes, detached
#   check_large.bin            12,000 bytes of text
#   check_large_noattr.p7s     user1 over check_large.bin, no signed
#                              attributes, content carried
#   check_resigned.p7s         one_attached.p7s with user2 added (-resign)
#   check_detached_pem.p7s     user1, detached, PEM
#   check_nocerts.p7s          user1, detached, no certificate carried
#   spoof_root.*, spoof_inter.*, spoof_user.*
#                              a look-alike chain: the root's and the
#                              intermediate's names over keys of their own
#   check_spoofed.p7s          spoof_user, detached, carrying its whole chain
#   crl_inter_fresh.der        the intermediate's CRL of 2025-06-01 .. 2039-01-01,
#                              nothing revoked: fresher than crl_inter.der
#   plain.key / plain.pem      a key on set B whose certificate's subject key
#                              identifier is its own 64-byte public key
#   check_plain_attached.p7s, check_plain_detached.p7s
#                              plain signatures by it: no attributes, no
#                              certificate, the signer known by that key
#
#   make_cms_check.sh <chain folder>
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/openssl_ca.sh"

out=$(cd "${1:?folder}" && pwd)
ca_start

content="$out/content.txt"
sign() {
  openssl cms -sign -binary -md md_gost94 -signer "$out/user1.pem" -inkey "$out/user1.key" -certfile "$out/inter.pem" \
    "$@"
}
sign -noattr -nodetach -in "$content" -outform DER -out "$out/check_noattr_attached.p7s"
sign -noattr -in "$content" -outform DER -out "$out/check_noattr_detached.p7s"
for i in $(seq 1 300); do printf 'Строка %03d платёжного реестра: 2 400,00 руб.\r\n' "$i"; done >"$work/lines.txt"
head -c 12000 "$work/lines.txt" >"$out/check_large.bin"
sign -noattr -nodetach -in "$out/check_large.bin" -outform DER -out "$out/check_large_noattr.p7s"
openssl cms -resign -binary -md md_gost94 -inform DER -in "$out/one_attached.p7s" -signer "$out/user2.pem" \
  -inkey "$out/user2.key" -outform DER -out "$out/check_resigned.p7s"
sign -in "$content" -outform PEM -out "$out/check_detached_pem.p7s"
openssl cms -sign -binary -md md_gost94 -nocerts -signer "$out/user1.pem" -inkey "$out/user1.key" -in "$content" \
  -outform DER -out "$out/check_nocerts.p7s"

for name in spoof_root spoof_inter spoof_user; do make_key "$name" A; done
issue spoof_root "/C=RU/O=Банк/CN=Корневой центр" - 01 20200101000000Z 20400101000000Z ca_ext
issue spoof_inter "/C=RU/O=Банк/CN=Промежуточный центр" spoof_root 02 20200101000000Z 20400101000000Z ca_ext
issue spoof_user "/C=RU/O=Банк/CN=Иванов Иван" spoof_inter 11 20210101000000Z 20310101000000Z user_ext
rm -f "$out"/spoof_*.der
cat "$out/spoof_root.pem" "$out/spoof_inter.pem" >"$work/spoof_chain.pem"
openssl cms -sign -binary -md md_gost94 -signer "$out/spoof_user.pem" -inkey "$out/spoof_user.key" \
  -certfile "$work/spoof_chain.pem" -in "$content" -outform DER -out "$out/check_spoofed.p7s"

crl crl_inter_fresh.der inter 20250601000000Z 20390101000000Z crl_ext

openssl genpkey -algorithm gost2001 -pkeyopt paramset:B -out "$out/plain.key"
# The 64-byte key: the contents of the OCTET STRING in subjectPublicKey.
key_hex=$(openssl pkey -in "$out/plain.key" -pubout -outform DER | tail -c 64 | od -An -tx1 | tr -d ' \n')
printf '[plain_ext]\nsubjectKeyIdentifier = %s\n' "$key_hex" >>"$work/openssl.cnf"
openssl req -new -x509 -key "$out/plain.key" -subj "/CN=plain" -days 3650 -md_gost94 -extensions plain_ext \
  -config "$work/openssl.cnf" -out "$out/plain.pem"
plain() {
  openssl cms -sign -binary -md md_gost94 -noattr -nocerts -keyid -signer "$out/plain.pem" -inkey "$out/plain.key" \
    -in "$content" -outform DER "$@"
}
plain -nodetach -out "$out/check_plain_attached.p7s"
plain -out "$out/check_plain_detached.p7s"
