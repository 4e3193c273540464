#!/bin/bash
# Certificates, CRLs and public-key bases for the chain walk and its CRL
# checks, made by OpenSSL's GOST engine with fixed validity windows (tests
# pass explicit times; 2026-06-01 lies inside every window but the expired
# ones). Committed in walk/ so that the Windows tests read the same files;
# natively the build makes them afresh.
#   root.*          trusted self-signed root, parameter set A, 2020-01-01 .. 2040-01-01
#   inter.*         intermediate under the root, set B, the same window
#   user.*          user under the intermediate, set A, 2021-01-01 .. 2031-01-01
#   user_suite.key, revoked_suite.key  the user's and the revoked user's keys as the crypto
#                   core's key files (make_suite_keys.sh)
#   revoked.*       user under the intermediate, revoked on 2025-03-01
#   expired.*       user under the intermediate, 2021-01-01 .. 2022-01-01
#   clerk.*         user under the intermediate (cA FALSE, no keyCertSign)
#   by_clerk.*      certificate issued by the clerk
#   forged_root.*   self-signed, the root's subject and serial, another key
#   by_forged.*     user issued by the forged root, no authority key identifier
#   link01..link30.* CAs, link30 under the root, each next one under the last
#   deep.*          user under link01: 31 links up to the root
#   twin_a.*, twin_b.* one name, each signed by the other's key
#   noski.*         CA under the root without a subject key identifier
#   crl_root.der          the root's CRL, 2024-01-01 .. 2039-01-01, nothing revoked
#   crl_link01..30.der    each link's CRL, the same window, nothing revoked
#   crl_before.der        the intermediate's CRL of 2025-01-01, before the revocation
#   crl_after.der         the intermediate's CRL of 2025-06-01, revoked is its entry 1
#   crl_expired.der       the intermediate's CRL of 2020-06-01 .. 2021-06-01
#   crl_forged.der        the intermediate's name, signed by the forged key
#   crl_equal_1.der, crl_equal_2.der  the intermediate's, both of 2025-09-01
#                         (the second lists the user too)
#   crl_noski.der         noski's CRL with an authority key identifier
#   root.key64      the root's raw public key (X then Y, least significant first)
#   base_root.db3   a core public-key base: the intermediate's key, then the root's
#   base_other.db3  a core public-key base without the root's key
#
#   make_walk_pki.sh <folder> <zarn_make_pkbase_image>
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/openssl_ca.sh"

out=$(mkdir -p "${1:?folder}" && cd "$1" && pwd)
make_base=${2:?base image tool}
ca_start
cat >>"$work/openssl.cnf" <<CNF
[ca_noski_ext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = none
authorityKeyIdentifier = keyid
[twin_ext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
[forged_user_ext]
basicConstraints = CA:false
keyUsage = digitalSignature,nonRepudiation
authorityKeyIdentifier = none
CNF

org="/C=RU/O=Банк"
for key in root:A inter:B user:A revoked:C expired:A clerk:B by_clerk:A forged:A by_forged:A deep:A \
  twin_a:A twin_b:B noski:A; do
  make_key "${key%%:*}" "${key##*:}"
done
issue root "$org/CN=Корневой центр" - 01 20200101000000Z 20400101000000Z ca_ext
issue inter "$org/CN=Промежуточный центр" root 02 20200101000000Z 20400101000000Z ca_ext
issue user "$org/CN=Иванов Иван" inter 11 20210101000000Z 20310101000000Z user_ext
"$(dirname "$0")/make_suite_keys.sh" "$out" user revoked
issue revoked "$org/CN=Сидоров Пётр" inter 12 20210101000000Z 20310101000000Z user_ext
issue expired "$org/CN=Кузнецова Ольга" inter 13 20210101000000Z 20220101000000Z user_ext
issue clerk "$org/CN=Операционист" inter 14 20210101000000Z 20310101000000Z user_ext
issue by_clerk "$org/CN=Выданный операционистом" clerk 21 20210101000000Z 20310101000000Z user_ext
issue noski "$org/CN=Центр без идентификатора" root 03 20200101000000Z 20400101000000Z ca_noski_ext

# The forged root: the trusted root's subject and serial over another key,
# and a user under it.
cp "$out/forged.key" "$out/forged_root.key"
issue forged_root "$org/CN=Корневой центр" - 01 20200101000000Z 20400101000000Z ca_ext
rm "$out/forged.key"
issue by_forged "$org/CN=Иванов Иван" forged_root 11 20210101000000Z 20310101000000Z forged_user_ext

# 31 links from the deep user up to the root: link30 under the root, each
# lower link under the one above it, the user under link01.
above=root
for n in $(seq 30 -1 1); do
  name=$(printf 'link%02d' "$n")
  make_key "$name" A
  issue "$name" "$org/CN=Звено $n" "$above" "$(printf '%02X' $((0x40 + n)))" 20200101000000Z 20400101000000Z ca_ext
  above=$name
done
issue deep "$org/CN=Глубокий пользователь" link01 31 20210101000000Z 20310101000000Z user_ext

# Two certificates of one name, each signed by the other's key: twin_a is
# signed by twin_b's key through a stand-in certificate of that name.
twin="$org/CN=Близнец"
openssl req -new -x509 -utf8 -key "$out/twin_b.key" -subj "$twin" -days 1 -out "$work/twin_b_stand_in.pem" \
  -md_gost94 2>/dev/null
cp "$work/twin_b_stand_in.pem" "$out/twin_stand_in.pem"
issue twin_a "$twin" twin_stand_in 51 20200101000000Z 20400101000000Z twin_ext twin_b
issue twin_b "$twin" twin_a 52 20200101000000Z 20400101000000Z twin_ext twin_a
rm "$out/twin_stand_in.pem"

crl crl_root.der root 20240101000000Z 20390101000000Z crl_ext
for n in $(seq 1 30); do
  name=$(printf 'link%02d' "$n")
  crl "crl_$name.der" "$name" 20240101000000Z 20390101000000Z crl_ext
done
crl crl_before.der inter 20250101000000Z 20390101000000Z crl_ext 05 250101000000Z
crl crl_after.der inter 20250601000000Z 20390101000000Z crl_ext 05 250101000000Z 12 250301000000Z
crl crl_expired.der inter 20200601000000Z 20210601000000Z crl_ext
crl crl_equal_1.der inter 20250901000000Z 20390101000000Z crl_ext 12 250301000000Z
crl crl_equal_2.der inter 20250901000000Z 20390101000000Z crl_ext 12 250301000000Z 11 250801000000Z
# The forged CRL: the intermediate's name through a stand-in certificate
# over the forged key.
openssl req -new -x509 -utf8 -key "$out/forged_root.key" -subj "$org/CN=Промежуточный центр" -days 1 \
  -out "$out/inter_stand_in.pem" -md_gost94 2>/dev/null
crl crl_forged.der inter_stand_in 20250601000000Z 20390101000000Z - -- forged_root
rm "$out/inter_stand_in.pem"
# noski has no subject key identifier to take one from: its CRL carries the
# identifier its key would have (SHA-1 of the key's bit string).
noski_id=$(openssl pkey -in "$out/noski.key" -pubout -outform DER | tail -c 66 | openssl sha1 -binary | xxd -p -c 64 |
  sed 's/../&:/g; s/:$//')
printf '[crl_noski_ext]\n2.5.29.35 = DER:30:16:80:14:%s\n' "$noski_id" >>"$work/openssl.cnf"
crl crl_noski.der noski 20240101000000Z 20390101000000Z crl_noski_ext

# The root's raw key and the bases (identifiers in code page 866).
openssl pkey -in "$out/root.key" -pubout -outform DER | tail -c 64 >"$out/root.key64"
openssl pkey -in "$out/inter.key" -pubout -outform DER | tail -c 64 >"$work/inter.key64"
root_id=$(printf 'Корень банка' | iconv -f UTF-8 -t CP866)
inter_id=$(printf 'Промежуточный' | iconv -f UTF-8 -t CP866)
"$make_base" "$out/base_root.db3" B "$work/inter.key64" "$inter_id" A "$out/root.key64" "$root_id"
"$make_base" "$out/base_other.db3" B "$work/inter.key64" "$inter_id"
