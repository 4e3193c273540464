#!/usr/bin/env bash
# A Java program over the crypto core, with nothing to type: installs what
# is missing, builds the native preset `linux` (the core library and the
# class torvex.Zarn4), makes a certificate with the subject's and issuer's
# signature tools and policies by OpenSSL's GOST engine, compiles the
# example and runs it under OpenJDK 17: a file's GOST R 34.11-94 hash and
# the certificate's usage texts; then OpenSSL's GOST engine hashes the same
# file for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target zarn_core zarn_java_class >/dev/null
build=$root/build/linux
jdk=$(sed -n 's/^ZARN_JDK_HOME:PATH=//p' "$build/CMakeCache.txt")
classes=$build/core/jni/java/classes

demo=$(mktemp -d "${TMPDIR:-/tmp}/zarn-java-demo.XXXXXX")
echo "demo folder: $demo"
python3 scripts/make_cert_usage_certs.py "$demo/certs"
printf 'Документ для подписи.\n' >"$demo/document.txt"
"$jdk/bin/javac" -encoding UTF-8 -cp "$classes" -d "$demo/classes" core/jni/examples/HashAndUsage.java

echo
echo "\$ java HashAndUsage libzarn_viz64.so document.txt full.der"
LC_ALL=C.UTF-8 "$jdk/bin/java" -cp "$classes:$demo/classes" HashAndUsage \
  "$build/bin/libzarn_viz64.so" "$demo/document.txt" "$demo/certs/full.der"

echo
echo "\$ openssl dgst -engine gost -md_gost94 document.txt   # the same hash, for comparison"
(cd "$demo" && openssl dgst -engine gost -md_gost94 document.txt 2>/dev/null)
