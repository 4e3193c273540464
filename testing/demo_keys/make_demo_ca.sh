#!/bin/bash
# The demo's certification centre, by OpenSSL's GOST engine: a self-signed
# root on parameter set A, the certificate it issues from the demo key's
# request, and its CRL, which revokes nothing; valid from an hour ago.
#   make_demo_ca.sh <folder> <request.pem>
# writes root.pem, root.key, user.pem and crl.der into <folder>.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../gost_pki/openssl_ca.sh"

out=$(mkdir -p "${1:?folder}" && cd "$1" && pwd)
request=${2:?request}
ca_start
moment() { date -u -d "$1" +%Y%m%d%H%M%SZ; }

make_key root A
issue root "/C=RU/O=Демо-банк/CN=Удостоверяющий центр Демо-банка" - 01 "$(moment '-1 hour')" "$(moment '+10 years')" \
  ca_ext
sign_request user "$request" root 02 "$(moment '-1 hour')" "$(moment '+1 year')" user_ext
crl crl.der root "$(moment '-1 hour')" "$(moment '+30 days')" crl_ext
rm "$out/root.der" "$out/user.der"
