#!/bin/bash
# A GOST certificate chain with CRLs and CMS signatures made by OpenSSL's
# GOST engine, with fixed validity windows (tests pass explicit times), for
# the CMS library's tests; committed in cms_chain/ so that the Windows tests
# read the same files.
#   root.*        self-signed root, parameter set A, 2020-01-01 .. 2040-01-01
#   inter.*       intermediate under the root, set B, the same window
#   user1.*       user under the intermediate, set A, 2021-01-01 .. 2031-01-01
#   user2.*       user under the intermediate, set C, the same window
#   user1_suite.key, user2_suite.key  the users' keys as the crypto core's
#                 key files (make_suite_keys.sh)
#   crl_root.der  the root's CRL, 2024-01-01 .. 2039-01-01, nothing revoked
#   crl_inter.der the intermediate's CRL, the same window, user2 revoked
#   crl_old.der   the intermediate's CRL of 2020-06-01 .. 2021-06-01
#   chain.p7b / chain_pem.p7b   root, intermediate, user1 (DER / PEM)
#   content.txt   the signed text
#   one_attached.p7s, one_detached.p7s     signed by user1
#   two_attached.p7s, two_detached.p7s     signed by user1 and user2
#   two_attached_pem.p7s                   the attached pair as PEM
#   print_<name>.txt  `openssl cms -cmsout -print` of each signature
#
#   make_cms_chain.sh <folder>
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/openssl_ca.sh"

out=$(mkdir -p "${1:?folder}" && cd "$1" && pwd)
ca_start

make_key root A
make_key inter B
make_key user1 A
make_key user2 C
issue root "/C=RU/O=Банк/CN=Корневой центр" - 01 20200101000000Z 20400101000000Z ca_ext
issue inter "/C=RU/O=Банк/CN=Промежуточный центр" root 02 20200101000000Z 20400101000000Z ca_ext
issue user1 "/C=RU/O=Банк/CN=Иванов Иван" inter 11 20210101000000Z 20310101000000Z user_ext
issue user2 "/C=RU/O=Банк/CN=Петрова Анна" inter 12 20210101000000Z 20310101000000Z user_ext
"$(dirname "$0")/make_suite_keys.sh" "$out" user1 user2

crl crl_root.der root 20240101000000Z 20390101000000Z crl_ext
crl crl_inter.der inter 20240101000000Z 20390101000000Z crl_ext 12 250301000000Z
crl crl_old.der inter 20200601000000Z 20210601000000Z crl_ext

cat "$out/root.pem" "$out/inter.pem" "$out/user1.pem" >"$work/chain.pem"
openssl crl2pkcs7 -nocrl -certfile "$work/chain.pem" -outform DER -out "$out/chain.p7b"
openssl crl2pkcs7 -nocrl -certfile "$work/chain.pem" -outform PEM -out "$out/chain_pem.p7b"

printf 'Платёжное поручение № 24\r\nСумма: 2 400,00\r\n' >"$out/content.txt"
sign() {
  openssl cms -sign -binary -md md_gost94 -in "$out/content.txt" -certfile "$out/inter.pem" -outform DER "$@"
}
sign -nodetach -signer "$out/user1.pem" -inkey "$out/user1.key" -out "$out/one_attached.p7s"
sign -signer "$out/user1.pem" -inkey "$out/user1.key" -out "$out/one_detached.p7s"
sign -nodetach -signer "$out/user1.pem" -inkey "$out/user1.key" -signer "$out/user2.pem" -inkey "$out/user2.key" \
  -out "$out/two_attached.p7s"
sign -signer "$out/user1.pem" -inkey "$out/user1.key" -signer "$out/user2.pem" -inkey "$out/user2.key" \
  -out "$out/two_detached.p7s"
openssl cms -cmsout -inform DER -in "$out/two_attached.p7s" -outform PEM -out "$out/two_attached_pem.p7s"
for name in one_attached one_detached two_attached two_detached; do
  openssl cms -cmsout -print -inform DER -in "$out/$name.p7s" >"$out/print_$name.txt"
done
