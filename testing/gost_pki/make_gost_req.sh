#!/bin/bash
# PKCS#10 requests made by OpenSSL's GOST engine over the keys of a PKI set
# of make_gost_pki.sh (its folder), for the ASN.1 library's request tests:
#   req_<set>.der, req_<set>.pem   one request per user key (A, B, C, XA, XB)
#                                  with the user's subject and requested
#                                  extensions (-addext); req_A also carries a
#                                  challengePassword, so two attributes.
#
#   make_gost_req.sh <folder>
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/engine_conf.sh"

out=$(cd "${1:?folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The engine, and the request section; $1 names an attributes section or is
# empty. `openssl req -subj` adds no attributes, so the request with a
# challengePassword takes its subject from the section with_password_dn.
config() {
  cat <<CNF
$(gost_engine_conf)

[req]
distinguished_name = req_dn
prompt = no
${1:+attributes = $1}
${1:+distinguished_name = $1_dn}
[req_dn]
[with_password]
challengePassword = Пароль запроса
[with_password_dn]
C = RU
O = Банк
OU = Отдел А
CN = Иванов Иван Иванович
CNF
}
config "" >"$work/openssl.cnf"
config with_password >"$work/with_password.cnf"
export OPENSSL_CONF="$work/openssl.cnf"

declare -A names=(
  [B]="/C=RU/O=Банк/CN=Петров Пётр+UID=42"
  [C]="/C=RU/L=Москва/O=Банк/CN=Сидорова Анна"
  [XA]="/C=RU/O=Банк/CN=Ёлкин Семён/emailAddress=yolkin@example.test"
  [XB]="/C=RU/O=Банк/CN=Щукина Юлия"
)
declare -A extensions=(
  [A]="keyUsage=critical,digitalSignature,nonRepudiation|extendedKeyUsage=clientAuth,emailProtection"
  [B]="keyUsage=digitalSignature|subjectAltName=DNS:b.example.test,email:petrov@example.test"
  [C]="basicConstraints=CA:FALSE|keyUsage=digitalSignature,keyEncipherment"
  [XA]="keyUsage=keyEncipherment,keyAgreement|subjectAltName=email:yolkin@example.test"
  [XB]="keyUsage=keyAgreement|certificatePolicies=1.2.643.100.113.1"
)
for set in A B C XA XB; do
  arguments=()
  IFS='|' read -ra added <<<"${extensions[$set]}"
  for extension in "${added[@]}"; do arguments+=(-addext "$extension"); done
  if [ "$set" = A ]; then
    arguments+=(-config "$work/with_password.cnf")
  else
    arguments+=(-config "$work/openssl.cnf" -subj "${names[$set]}")
  fi
  openssl req -new -utf8 -key "$out/user_$set.key" "${arguments[@]}" -out "$out/req_$set.pem"
  openssl req -in "$out/req_$set.pem" -outform DER -out "$out/req_$set.der"
done
