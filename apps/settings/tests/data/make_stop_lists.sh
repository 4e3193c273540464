#!/bin/bash
# Stop lists for the settings program's check that the chain walk's set
# (testing/gost_pki/walk) lacks, made by OpenSSL's GOST engine under the
# set's root, with fixed windows:
#   lapsed_ca.der   a CA under the root, 2020-01-01 .. 2022-01-01 (lapsed)
#   crl_lapsed.der  its CRL, 2021-01-01 .. 2039-01-01, nothing revoked
#   make_stop_lists.sh <folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
walk=$here/../../../../testing/gost_pki/walk
. "$here/../../../../testing/gost_pki/openssl_ca.sh"

out=$(mkdir -p "${1:?folder}" && cd "$1" && pwd)
ca_start
cp "$walk/root.key" "$walk/root.pem" "$work/"
make_key lapsed_ca A
openssl req -new -utf8 -key "$out/lapsed_ca.key" -subj "/C=RU/O=Банк/CN=Истекший центр" -out "$work/lapsed_ca.csr"
reset_db
echo 31 >"$work/serial"
openssl ca -batch -notext -utf8 -preserveDN -cert "$work/root.pem" -keyfile "$work/root.key" -in "$work/lapsed_ca.csr" \
  -out "$out/lapsed_ca.pem" -startdate 20200101000000Z -enddate 20220101000000Z -extensions ca_ext -md md_gost94 2>/dev/null
openssl x509 -in "$out/lapsed_ca.pem" -outform DER -out "$out/lapsed_ca.der"
crl crl_lapsed.der lapsed_ca 20210101000000Z 20390101000000Z crl_ext
rm -f "$out/lapsed_ca.pem" "$out/lapsed_ca.key"
