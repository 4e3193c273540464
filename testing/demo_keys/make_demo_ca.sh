#!/bin/bash
# The demo's certification centre, by OpenSSL's GOST engine: a self-signed
# root on parameter set A, the certificate it issues from the demo key's
# request, and its CRL, which revokes nothing.
#   make_demo_ca.sh <folder> <request.pem>
# writes root.pem, root.key, user.pem and crl.der into <folder>.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../gost_pki/engine_conf.sh"

out=$(mkdir -p "${1:?folder}" && cd "$1" && pwd)
request=${2:?request}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/index.txt"
echo 01 >"$work/crlnumber"
cat >"$work/openssl.cnf" <<CNF
$(gost_engine_conf)
[req]
distinguished_name = dn
[dn]
[ca]
default_ca = ca_default
[ca_default]
database = $work/index.txt
crlnumber = $work/crlnumber
default_md = md_gost94
[root_ext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[user_ext]
basicConstraints = CA:false
keyUsage = digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[crl_ext]
authorityKeyIdentifier = keyid:always
CNF
export OPENSSL_CONF="$work/openssl.cnf"

openssl genpkey -algorithm gost2001 -pkeyopt paramset:A -out "$out/root.key"
openssl req -new -x509 -utf8 -key "$out/root.key" -subj "/C=RU/O=Демо-банк/CN=Удостоверяющий центр Демо-банка" \
  -days 3650 -extensions root_ext -md_gost94 -out "$out/root.pem"
openssl x509 -req -in "$request" -CA "$out/root.pem" -CAkey "$out/root.key" -set_serial 2 -days 365 \
  -extfile "$work/openssl.cnf" -extensions user_ext -md_gost94 -out "$out/user.pem" 2>/dev/null
openssl ca -gencrl -cert "$out/root.pem" -keyfile "$out/root.key" -crldays 30 -crlexts crl_ext \
  -out "$work/crl.pem" 2>/dev/null
openssl crl -in "$work/crl.pem" -outform DER -out "$out/crl.der"
