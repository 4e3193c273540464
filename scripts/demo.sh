#!/usr/bin/env bash
# The console tool on a demo key set, with nothing to type: installs what is
# missing, builds the native preset `linux`, makes a fresh folder with a
# removable drive A: holding a main key without a password, a signature key
# under the master key and the generator's "prnd.db3", the key's public key
# file, a network of two subscribers with their network keys, settings hives
# of its own and scripted random input, then runs quillmark, printing each
# command, its output and its exit code: the public-key base built from the
# key file and signed (/bs), the sample file signed and checked, its
# signatures counted, the last one deleted, the sample file encrypted for
# subscriber 2 and decrypted with subscriber 2's settings and key, the
# key's certificate request issued by a demo certification centre (OpenSSL),
# the sample signed into "sample.txt.p7s" with CMS settings, verified by
# OpenSSL and checked by quillmark, and the operation log; then the
# file-hash checker Valtrum lists the hashes of a folder's files, one file
# changes, and the list is checked;
# last, the shared dialogs are shown one after another under wine64 on a
# display of their own, and what each shows is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. testing/gost_pki/engine_conf.sh

bash scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target quillmark Valtrum zarn_make_demo_keys zarn_make_demo_request zarn_rnglib \
  >/dev/null
bin=$root/build/linux/bin

demo=$(mktemp -d "${TMPDIR:-/tmp}/zarn-demo.XXXXXX")
mkdir -p "$demo/a" "$demo/c/Quillmark" "$demo/c/Keys" "$demo/c/Subscriber2" "$demo/c/work"
echo "demo folder: $demo"

# Drives: A: removable (the key carrier), C: the working disk, D: the
# programs' folder (where dll_path points).
export ZARN_DRIVE_A="removable:$demo/a" ZARN_DRIVE_C="$demo/c" ZARN_DRIVE_D="$bin"
export ZARN_REGISTRY_USER="$demo/user.reg" ZARN_REGISTRY_MACHINE="$demo/machine.reg"
export LC_ALL=C.UTF-8
# The user's clicks and keys for the random generator, scripted.
script=""
for i in $(seq 0 79); do script+="key $((65 + i % 26)) $((1000 * i + 7 * i * i));"; done
export ZARN_RANDOM_SCRIPT="$script"

echo "=== the key set"
python3 scripts/make_demo_main_key.py "$demo/a"
"$bin/zarn_make_demo_keys" 'A:\gk.db3' 'A:\uz.db3' 'A:\prnd.db3' 'C:\Quillmark\mask.key' 'A:\sign.key' \
  'C:\Keys\DEMO0001.key' DEMO0001 7 'C:\Quillmark\skl00001.001' 'C:\Subscriber2\skl00002.001'
ls -l "$demo/a" "$demo/c/Quillmark" "$demo/c/Keys" "$demo/c/Subscriber2"
echo "--- the key's certificate: a request, issued by the demo's certification centre (OpenSSL)"
"$bin/zarn_make_demo_request" 'A:\gk.db3' 'A:\uz.db3' 'A:\prnd.db3' 'C:\Quillmark\mask.key' 'A:\sign.key' \
  'Демонстрационный клиент' 'Бухгалтер' 'ООО "Демо"' 'C:\Quillmark\request.pem'
bash testing/demo_keys/make_demo_ca.sh "$demo/c/Quillmark/ca" "$demo/c/Quillmark/request.pem"
openssl x509 -in "$demo/c/Quillmark/ca/user.pem" -noout -subject -issuer -nameopt utf8,sep_comma_plus

# The installer's settings, in the machine's hive under their old names.
cat >"$demo/machine.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Korvane\Quillmark50]
"dll_path"="D:\\zarn_viz64.dll"
"dev_sys"="a:\\sign.key"
"mask"="C:\\Quillmark\\mask.key"
"log_use"=dword:00000001
"log_file"="C:\\Quillmark\\logfile.txt"
"tm_use"=dword:00000000
"use_mask"=dword:00000001
"ask_number"=dword:00000000
"cr_number"=dword:00000001
"gk_db3"="a:\\gk.db3"
"uz_db3"="a:\\uz.db3"
"skey"="C:\\Quillmark\\skl00001.001"
"tm_gkuz"=dword:00000000
"sys_key"="C:\\Quillmark\\sign.dat"
"sys_key2"=""
"sys_key3"=""
"sys_key4"=""
"sys_key5"=""
"check_signdat"=dword:00000000
"all_sign"=dword:00000000
"numof_sign"=dword:00000002
"cry_ext"=dword:00000001
REG
# Subscriber 2's settings: its own network key, and what it decrypts goes
# to its own folder.
sed -e 's/skl00001.001/skl00002.001/' -e 's/Quillmark\\\\skl/Subscriber2\\\\skl/' "$demo/machine.reg" >"$demo/machine2.reg"
printf '"decry_use_dir"=dword:00000001\n"decry_dir_ext"="C:\\\\Subscriber2"\n' >>"$demo/machine2.reg"
# CMS (PKCS#7) signatures: the key's certificate, the centre's root as the
# trusted certificate and its CRL as the stop list.
sed -e '/^"sys_key[23]\?"=/d' "$demo/machine.reg" >"$demo/machine_cms.reg"
cat >>"$demo/machine_cms.reg" <<'REG'
"use_sertif"=dword:00000001
"use_sertif_check"=dword:00000001
"path_user_cert"="C:\\Quillmark\\ca\\user.pem"
"sys_key"="C:\\Quillmark\\ca\\root.pem"
"sys_key2"="C:\\Quillmark\\ca\\crl.der"
"sys_key3"="C:\\Quillmark\\ca\\root.pem"
"use_stop_list"=dword:00000001
"stop_list"="N 2"
"sertif_crl"="N 3"
REG

printf 'Документ для подписи.\n' >"$demo/c/work/sample.txt"
cd "$demo/c/work"
run() {
  echo
  echo "\$ quillmark $*"
  set +e
  "$bin/quillmark" "$@"
  code=$?
  set -e
  echo
  echo "[exit code $code]"
}
run
run /bs 'C:\Keys\*.key' 'C:\Quillmark\sign.dat'
run /s /p 'C:\work\sample.txt'
run /n sample.txt
run /e=1 sample.txt
run /n sample.txt
run /p=15 sample.txt
run /c=2 sample.txt
echo "--- subscriber 2 (its settings hive, its network key)"
ZARN_REGISTRY_MACHINE="$demo/machine2.reg" run /d sample.txt.CRY
if cmp -s sample.txt "$demo/c/Subscriber2/sample.txt"; then
  echo "C:\Subscriber2\sample.txt equals C:\work\sample.txt"
else
  echo "C:\Subscriber2\sample.txt differs from C:\work\sample.txt"
  exit 1
fi
echo "--- CMS (PKCS#7): its settings hive, the key's certificate"
ZARN_REGISTRY_MACHINE="$demo/machine_cms.reg" run /s sample.txt
echo "OpenSSL on sample.txt.p7s:"
gost_engine_conf >"$demo/openssl.cnf"
OPENSSL_CONF="$demo/openssl.cnf" openssl cms -verify -binary -inform DER -in sample.txt.p7s -content sample.txt \
  -CAfile "$demo/c/Quillmark/ca/root.pem" -out /dev/null
ZARN_REGISTRY_MACHINE="$demo/machine_cms.reg" run /p sample.txt
echo
echo "=== the operation log (C:\Quillmark\logfile.txt, in 1251)"
iconv -f CP1251 -t UTF-8 "$demo/c/Quillmark/logfile.txt"

echo
echo "=== the file-hash checker"
mkdir -p "$demo/c/installed"
cd "$demo/c/installed"
printf 'Первый файл.\n' >first.txt
printf 'Второй файл.\n' >second.txt
cp "$demo/c/work/sample.txt" .
check() {
  echo
  echo "\$ Valtrum $*"
  set +e
  "$bin/Valtrum" "$@" 2>&1
  code=$?
  set -e
  echo "[exit code $code]"
}
check '*.*' hash.lst
echo "--- hash.lst (in 1251):"
iconv -f CP1251 -t UTF-8 hash.lst
echo "--- second.txt changes"
printf 'Второй файл, изменённый.\n' >second.txt
check /t:hash.lst

echo
echo "=== the shared dialogs under wine64 (on a display of their own)"
cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target shared_dialogs_demo >/dev/null
export WINEPREFIX="$root/build/win64/wineprefix"
source scripts/wine-session.sh
wine_start "$root/build/demo-logs"
set +e
scripts/wine64.sh build/win64/bin/shared_dialogs_demo.exe </dev/null 2>/dev/null
code=$?
set -e
echo "[exit code $code]"
wine_stop
