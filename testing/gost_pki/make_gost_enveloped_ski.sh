#!/bin/bash
# CMS enveloped data made by OpenSSL's GOST engine (cms -encrypt -gost89
# -keyid) for recipients whose certificates carry a subjectKeyIdentifier
# given here (a 64-byte public key as the crypto core writes it), over the
# keys of a PKI set of make_gost_pki.sh, for the CMS library's tests:
#   ski_<set>.pem     a self-signed certificate of user_<set>.key with the
#                     given key identifier
#   to_all.der        to every such certificate, in the order given, with
#                     the engine's CRYPT_PARAMS set to
#                     id-Gost28147-89-CryptoPro-A-ParamSet
#   to_all_print.txt  what `openssl cms -cmsout -print` shows of it
#   to_all_z.der      the same with the engine's default content parameters
#   pki_keyid.der     -keyid to the set's own user_A.pem (the engine's hash
#                     as the key identifier)
#
#   make_gost_enveloped_ski.sh <pki folder> <out folder> <content> <set>=<hex>...
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/engine_conf.sh"

pki=$(cd "${1:?pki folder}" && pwd)
mkdir -p "${2:?out folder}"
out=$(cd "$2" && pwd)
content=${3:?content}
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gost_engine_conf >"$work/default.cnf"
{ gost_engine_conf; echo "CRYPT_PARAMS = id-Gost28147-89-CryptoPro-A-ParamSet"; } >"$work/set_a.cnf"

certificates=()
for pair in "$@"; do
  set=${pair%%=*}
  OPENSSL_CONF="$work/default.cnf" openssl req -new -x509 -key "$pki/user_$set.key" -subj "/CN=recipient $set" \
    -days 3650 -set_serial 1 -addext "subjectKeyIdentifier=${pair#*=}" -out "$out/ski_$set.pem"
  certificates+=("$out/ski_$set.pem")
done
encrypt() {
  OPENSSL_CONF="$work/$1.cnf" openssl cms -encrypt -gost89 -binary -keyid -in "$content" -outform DER -out "$2" \
    "${@:3}"
}
encrypt set_a "$out/to_all.der" "${certificates[@]}"
OPENSSL_CONF="$work/default.cnf" openssl cms -cmsout -print -inform DER -in "$out/to_all.der" >"$out/to_all_print.txt"
encrypt default "$out/to_all_z.der" "${certificates[@]}"
encrypt set_a "$out/pki_keyid.der" "$pki/user_A.pem"
