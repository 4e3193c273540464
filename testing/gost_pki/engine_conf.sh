# The OPENSSL_CONF lines that load OpenSSL's GOST engine for every
# algorithm (`openssl crl` and `cms` take no -engine), for the fixture
# scripts to put at the head of their configuration.
gost_engine_conf() {
  cat <<'CNF'
openssl_conf = openssl_init
[openssl_init]
engines = engine_section
[engine_section]
gost = gost_section
[gost_section]
engine_id = gost
default_algorithms = ALL
CNF
}
