#!/bin/bash
# CMS signed data made by OpenSSL's GOST engine over a PKI set of
# make_gost_pki.sh (its folder), for the ASN.1 library's CMS tests:
#   cms_content.txt      the signed text
#   cms_attached.der     attached, signed by user_A, user_B and user_C
#   cms_attached.pem     the same as PEM under the label PKCS7
#   cms_detached.der     detached, signed by user_XA and user_XB
#   cms_stream.txt       a longer text, 200 copies of the first
#   cms_stream.ber       it attached, user_A, made with -stream: indefinite
#                        lengths and a content in segments
#   cms_stream.der       what `openssl cms -cmsout -outform DER` makes of it
#   cms_certs.der        crl2pkcs7: certificates user_B and ca (not in DER order), the CRL
#   cms_certs_cmsout.der what `openssl cms -cmsout -outform DER` makes of it
# and the enveloped data of make_gost_enveloped.sh.
#
#   make_gost_cms.sh <folder>
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/engine_conf.sh"

out=$(cd "${1:?folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/openssl.cnf" <<CNF
$(gost_engine_conf)
CNF
export OPENSSL_CONF="$work/openssl.cnf"

printf 'Платёжное поручение № 17\r\nСумма: 1 000 000,00\r\n' >"$out/cms_content.txt"

sign() {
  openssl cms -sign -binary -md md_gost94 -in "$out/cms_content.txt" -outform DER "$@"
}
signer() { echo -signer "$out/user_$1.pem" -inkey "$out/user_$1.key"; }

# shellcheck disable=SC2046
sign -nodetach $(signer A) $(signer B) $(signer C) -out "$out/cms_attached.der"
openssl pkcs7 -inform DER -in "$out/cms_attached.der" -outform PEM -out "$out/cms_attached.pem"
# shellcheck disable=SC2046
sign $(signer XA) $(signer XB) -out "$out/cms_detached.der"
for _ in $(seq 200); do cat "$out/cms_content.txt"; done >"$out/cms_stream.txt"
# shellcheck disable=SC2046
openssl cms -sign -binary -md md_gost94 -in "$out/cms_stream.txt" -outform DER -nodetach -stream $(signer A) \
  -out "$out/cms_stream.ber"
openssl cms -cmsout -inform DER -in "$out/cms_stream.ber" -outform DER -out "$out/cms_stream.der"

cat "$out/user_B.pem" "$out/ca.pem" >"$work/certs.pem"
openssl crl2pkcs7 -in "$out/crl.pem" -certfile "$work/certs.pem" -outform DER -out "$out/cms_certs.der"
openssl cms -cmsout -inform DER -in "$out/cms_certs.der" -outform DER -out "$out/cms_certs_cmsout.der"
"$(dirname "$0")/make_gost_enveloped.sh" "$out"
