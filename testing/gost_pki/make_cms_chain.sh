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
. "$(dirname "${BASH_SOURCE[0]}")/engine_conf.sh"

out=$(mkdir -p "${1:?folder}" && cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
new_certs_dir = $work
default_md = md_gost94
policy = any
unique_subject = no
[any]
countryName = optional
organizationName = optional
commonName = supplied
[ca_ext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[user_ext]
basicConstraints = CA:false
keyUsage = digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[crl_ext]
authorityKeyIdentifier = keyid:always
CNF
export OPENSSL_CONF="$work/openssl.cnf"

reset_db() { : >"$work/index.txt"; echo 01 >"$work/crlnumber"; }
make_key() { openssl genpkey -algorithm gost2001 -pkeyopt "paramset:$2" -out "$out/$1.key"; }
# issue <name> <subject> <issuer or -> <serial in hex> <start> <end> <extensions>
issue() {
  openssl req -new -utf8 -key "$out/$1.key" -subj "$2" -out "$work/$1.csr"
  local signer=(-cert "$out/$3.pem" -keyfile "$out/$3.key")
  [ "$3" = "-" ] && signer=(-selfsign -keyfile "$out/$1.key")
  reset_db
  echo "$4" >"$work/serial"
  openssl ca -batch -notext -utf8 "${signer[@]}" -in "$work/$1.csr" -out "$out/$1.pem" \
    -startdate "$5" -enddate "$6" -extensions "$7" -md md_gost94 2>/dev/null
  openssl x509 -in "$out/$1.pem" -outform DER -out "$out/$1.der"
}
# crl <file> <issuer> <last> <next> [revoked serial]
crl() {
  reset_db
  if [ $# -gt 4 ]; then printf 'R\t310101000000Z\t250301000000Z,keyCompromise\t%s\tunknown\t/CN=revoked\n' "$5" >"$work/index.txt"; fi
  openssl ca -gencrl -cert "$out/$2.pem" -keyfile "$out/$2.key" -crl_lastupdate "$3" -crl_nextupdate "$4" \
    -crlexts crl_ext -md md_gost94 -out "$work/crl.pem" 2>/dev/null
  openssl crl -in "$work/crl.pem" -outform DER -out "$out/$1"
}

make_key root A
make_key inter B
make_key user1 A
make_key user2 C
sed -i 's/^\[ca_default\]/[ca_default]\nserial = '"${work//\//\\/}"'\/serial/' "$work/openssl.cnf"
issue root "/C=RU/O=Банк/CN=Корневой центр" - 01 20200101000000Z 20400101000000Z ca_ext
issue inter "/C=RU/O=Банк/CN=Промежуточный центр" root 02 20200101000000Z 20400101000000Z ca_ext
issue user1 "/C=RU/O=Банк/CN=Иванов Иван" inter 11 20210101000000Z 20310101000000Z user_ext
issue user2 "/C=RU/O=Банк/CN=Петрова Анна" inter 12 20210101000000Z 20310101000000Z user_ext
"$(dirname "$0")/make_suite_keys.sh" "$out" user1 user2

crl crl_root.der root 20240101000000Z 20390101000000Z
crl crl_inter.der inter 20240101000000Z 20390101000000Z 12
crl crl_old.der inter 20200601000000Z 20210601000000Z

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
