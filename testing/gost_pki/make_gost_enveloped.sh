#!/bin/bash
# CMS enveloped data made by OpenSSL's GOST engine (cms -encrypt -gost89) for
# users of a PKI set of make_gost_pki.sh (its folder), over its
# cms_content.txt, for the ASN.1 library's CMS tests:
#   cms_enveloped.der        to user_A and user_XA, named by issuer and serial
#   cms_enveloped_keyid.der  to user_A and user_XA, named by key identifier
#   cms_enveloped_stream.ber the first made with -stream: indefinite lengths,
#                            the encrypted content in segments
#   cms_enveloped_stream.der what `openssl cms -cmsout -outform DER` makes of it
#
#   make_gost_enveloped.sh <folder>
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/engine_conf.sh"

out=$(cd "${1:?folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/openssl.cnf" <<CNF
$(gost_engine_conf)
CNF
export OPENSSL_CONF="$work/openssl.cnf"

encrypt() {
  openssl cms -encrypt -gost89 -binary -in "$out/cms_content.txt" -outform DER "$@" \
    "$out/user_A.pem" "$out/user_XA.pem"
}
encrypt -out "$out/cms_enveloped.der"
encrypt -keyid -out "$out/cms_enveloped_keyid.der"
encrypt -stream -out "$out/cms_enveloped_stream.ber"
openssl cms -cmsout -inform DER -in "$out/cms_enveloped_stream.ber" -outform DER -out "$out/cms_enveloped_stream.der"
