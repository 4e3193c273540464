#!/bin/bash
# A certification centre on OpenSSL's GOST engine issues a certificate from
# a key generation request, the request's extensions copied in:
#   issue_from_request.sh <folder> <request.pem>
# writes root.pem, root.key, user.pem and user.der into <folder>.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../../testing/gost_pki/openssl_ca.sh"

out=$(mkdir -p "${1:?folder}" && cd "$1" && pwd)
request=${2:?request}
ca_start
printf '[ca_default]\ncopy_extensions = copy\n' >>"$work/openssl.cnf"

make_key root B
issue root "/C=RU/O=Банк/CN=Удостоверяющий центр" - 01 20260101000000Z 20360101000000Z ca_ext
sign_request user "$request" root 02 20260101000000Z 20300101000000Z user_ext
