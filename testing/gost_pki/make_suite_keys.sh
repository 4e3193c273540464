#!/bin/bash
# Each named OpenSSL key of a fixture folder (<name>.key) also as the crypto
# core's key file <name>_suite.key, bound to the signature-key tests' master
# key, with the name as its key identifier (suite_key_file.py).
#
#   make_suite_keys.sh <folder> <name>...
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/engine_conf.sh"

folder=${1:?folder}
shift
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
gost_engine_conf >"$conf"
for name in "$@"; do
  OPENSSL_CONF="$conf" python3 "$(dirname "${BASH_SOURCE[0]}")/suite_key_file.py" \
    --openssl-key "$folder/$name.key" --id "$name" "$folder/${name}_suite.key"
done
