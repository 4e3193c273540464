# A certification centre on OpenSSL's GOST engine for the fixture scripts:
# a work folder with the configuration (the usual extension sections:
# ca_ext, user_ext, crl_ext), keys, certificates with fixed validity
# windows and CRLs. The caller sets `out`, the folder the files go to, and
# calls ca_start; sections of its own go to the end of "$work/openssl.cnf".
. "$(dirname "${BASH_SOURCE[0]}")/engine_conf.sh"

# Makes $work (removed on exit) and its configuration, as OPENSSL_CONF.
ca_start() {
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
serial = $work/serial
new_certs_dir = $work
default_md = md_gost94
policy = any
unique_subject = no
[any]
countryName = optional
organizationName = optional
commonName = supplied
roleOccupant = optional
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
}

reset_db() { : >"$work/index.txt"; echo 01 >"$work/crlnumber"; }

# make_key <name> <parameter set>
make_key() { openssl genpkey -algorithm gost2001 -pkeyopt "paramset:$2" -out "$out/$1.key"; }

# sign_request <name> <request> <issuer or -> <serial in hex> <start> <end> <extensions> [issuer key]
# writes <name>.pem and <name>.der with the request's subject; "-" signs the
# request with <name>.key.
sign_request() {
  local signer=(-cert "$out/$3.pem" -keyfile "$out/${8:-$3}.key")
  [ "$3" = "-" ] && signer=(-selfsign -keyfile "$out/$1.key")
  reset_db
  echo "$4" >"$work/serial"
  openssl ca -batch -notext -utf8 -preserveDN "${signer[@]}" -in "$2" -out "$out/$1.pem" \
    -startdate "$5" -enddate "$6" -extensions "$7" -md md_gost94 2>/dev/null
  openssl x509 -in "$out/$1.pem" -outform DER -out "$out/$1.der"
}

# issue <name> <subject> <issuer or -> <serial in hex> <start> <end> <extensions> [issuer key]
# certifies <name>.key under the subject.
issue() {
  openssl req -new -utf8 -key "$out/$1.key" -subj "$2" -out "$work/$1.csr"
  local name=$1 request=$work/$1.csr
  shift 2
  sign_request "$name" "$request" "$@"
}

# crl <file> <issuer> <last> <next> <extensions or -> [<serial> <revocation date>]... [-- <key>]
crl() {
  local file=$1 issuer=$2 last=$3 next=$4 exts=$5 key=$2
  shift 5
  reset_db
  while [ $# -ge 2 ] && [ "$1" != "--" ]; do
    printf 'R\t310101000000Z\t%s,keyCompromise\t%s\tunknown\t/CN=revoked\n' "$2" "$1" >>"$work/index.txt"
    shift 2
  done
  [ "${1:-}" = "--" ] && key=$2
  local extensions=()
  [ "$exts" != "-" ] && extensions=(-crlexts "$exts")
  openssl ca -gencrl -cert "$out/$issuer.pem" -keyfile "$out/$key.key" -crl_lastupdate "$last" \
    -crl_nextupdate "$next" "${extensions[@]}" -md md_gost94 -out "$work/crl.pem" 2>/dev/null
  openssl crl -in "$work/crl.pem" -outform DER -out "$out/$file"
}
