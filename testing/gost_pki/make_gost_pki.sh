#!/bin/bash
# A small GOST R 34.10-2001 PKI made by OpenSSL's GOST engine, for the ASN.1
# library's tests: a CA on parameter set A, users on A, B, C, XA and XB with
# Cyrillic names, subject and authority key identifiers, key usage, basic
# constraints and a CRL distribution point, and a CRL of the CA with reason
# codes. `openssl crl` takes no -engine, so the engine is loaded by a
# configuration file of our own (OPENSSL_CONF).
#
#   make_gost_pki.sh <folder>                 the small set
#   make_gost_pki.sh <folder> --large <n>     also crl_large.der with n entries
#
# Files: ca.key ca.pem ca.der, user_<set>.key .pem .der, user_<set>_suite.key
# (the key as the crypto core's key file), crl.pem crl.der
# (and crl_large.der); openssl.cnf is left for the tests that call openssl.
# Then the CMS files of make_gost_cms.sh and the requests of make_gost_req.sh.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/engine_conf.sh"

out=${1:?folder}
large=0
if [ "${2:-}" = "--large" ]; then large=${3:?entries}; fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$out/openssl.cnf" <<CNF
$(gost_engine_conf)

[ca]
default_ca = ca_default
[ca_default]
database = $work/index.txt
crlnumber = $work/crlnumber
certificate = $out/ca.pem
private_key = $out/ca.key
default_md = md_gost94
default_crl_days = 30
crl_extensions = crl_ext
[crl_ext]
authorityKeyIdentifier = keyid:always

[ca_ext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[user_ext]
basicConstraints = CA:false
keyUsage = digitalSignature,keyEncipherment
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:http://example.test/ca.crl
CNF
export OPENSSL_CONF="$out/openssl.cnf"

openssl genpkey -algorithm gost2001 -pkeyopt paramset:A -out "$out/ca.key"
openssl req -new -x509 -utf8 -key "$out/ca.key" -days 3650 -set_serial 1 \
  -subj "/C=RU/O=Банк/CN=Тестовый удостоверяющий центр" \
  -config "$out/openssl.cnf" -extensions ca_ext -out "$out/ca.pem"
openssl x509 -in "$out/ca.pem" -outform DER -out "$out/ca.der"

declare -A names=(
  [A]="/C=RU/O=Банк/OU=Отдел А/CN=Иванов Иван Иванович"
  [B]="/C=RU/O=Банк/CN=Петров Пётр+UID=42"
  [C]="/C=RU/L=Москва/O=Банк/CN=Сидорова Анна"
  [XA]="/C=RU/O=Банк/CN=Ёлкин Семён/emailAddress=yolkin@example.test"
  [XB]="/C=RU/O=Банк/CN=Щукина Юлия"
)
serial=16
for set in A B C XA XB; do
  key="$out/user_$set.key"
  openssl genpkey -algorithm gost2001 -pkeyopt "paramset:$set" -out "$key"
  openssl req -new -utf8 -key "$key" -subj "${names[$set]}" -out "$work/user.csr"
  openssl x509 -req -in "$work/user.csr" -CA "$out/ca.pem" -CAkey "$out/ca.key" -set_serial "$serial" \
    -days 730 -extfile "$out/openssl.cnf" -extensions user_ext -out "$out/user_$set.pem" 2>/dev/null
  openssl x509 -in "$out/user_$set.pem" -outform DER -out "$out/user_$set.der"
  serial=$((serial + 1))
done

# The CRL: users B, C, XA and XB revoked (serials 0x11 to 0x14), three of
# them with a reason code. Index lines: "R, expiry, revocation
# date[,reason], serial, file, subject".
revoked() { printf 'R\t%s\t%s\t%s\tunknown\t/CN=revoked\n' 361231000000Z "$1" "$2"; }
{
  revoked 261101100000Z,keyCompromise 11
  revoked 261102110000Z,superseded 12
  revoked 261103120000Z 13
  revoked 261104130000Z,certificateHold 14
} >"$work/index.txt"
echo 01 >"$work/crlnumber"
openssl ca -gencrl -config "$out/openssl.cnf" -out "$out/crl.pem" 2>/dev/null
openssl crl -in "$out/crl.pem" -outform DER -out "$out/crl.der"

if [ "$large" -gt 0 ]; then
  awk -v n="$large" 'BEGIN {
    for (i = 0; i < n; ++i)
      printf "R\t361231000000Z\t260101000000Z,keyCompromise\t%08X%08X\tunknown\t/CN=x\n", i * 7919 + 4096, i
  }' >"$work/index.txt"
  openssl ca -gencrl -config "$out/openssl.cnf" -out "$work/crl_large.pem" 2>/dev/null
  openssl crl -in "$work/crl_large.pem" -outform DER -out "$out/crl_large.der"
fi
rm -f "$work"/*.csr

# Each user key as the crypto core's key file too.
"$(dirname "$0")/make_suite_keys.sh" "$out" user_A user_B user_C user_XA user_XB

# CMS signed data over the set.
"$(dirname "$0")/make_gost_cms.sh" "$out"

# PKCS#10 requests over the users' keys.
"$(dirname "$0")/make_gost_req.sh" "$out"
