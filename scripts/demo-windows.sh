#!/usr/bin/env bash
# The suite's Windows programs on the demo's key set, with nothing to type:
# installs what is missing, builds `win64`, and runs each part under wine64
# in a fresh Wine prefix on an Xvfb display of its own; the pictures are
# kept in the folder printed at the start.
# First section, the context-menu extension: Caskel64.dll registered with
# regsvr32 (its entries read back), then Explorer's part played for one
# file and for a ".p7s" file: the menu the extension adds, printed and shown.
# Second section, its tablet dialog: a key made on a simulated tablet, the
# tablet taken out, the dialog waiting and loading the key once it is back.
# Third section, the settings program: the demo's key set made natively as
# scripts/demo.sh makes it (A: the prefix's removable drive), Tollend.exe
# started in the prefix with the demo's settings, each tab shown and
# pictured, the demo's base viewed from the key-information tab and its
# first key shown, "Вычислить КЗ" writing A:\hash.adm through the drive chooser,
# and the native `quillmark /p` then checking a signature under that
# control value.
# Fourth section, the property-sheet extension: Lumeron64.dll registered
# (its entries read back) and its rundll32 entry CheckSignFile on an
# unsigned file, the box it shows printed; then Wine's Properties of the
# signed sample, its "Цифровая подпись" tab printed and pictured.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target zarn_caskel contextmenu_demo contextmenu_tablet_demo zarn_lumeron zarn_core zarn_rnglib \
  zarn_asn1_library zarn_cms_library Tollend settings_demo propsheet_demo >/dev/null
cmake --preset linux >/dev/null
cmake --build --preset linux --target quillmark zarn_make_demo_keys zarn_rnglib >/dev/null
native=$root/build/linux/bin
bin=$root/build/win64/bin
pictures=$root/build/test-artifacts
mkdir -p "$pictures"
echo "pictures: $pictures"

demo=$(mktemp -d "${TMPDIR:-/tmp}/zarn-windows-demo.XXXXXX")
echo "demo folder: $demo"
export WINEPREFIX="$demo/wineprefix"
source scripts/wine-session.sh
trap wine_stop EXIT
wine_start "$demo/logs"
wine=$root/scripts/wine64.sh

run() {
  echo "> $*"
  set +e
  "$@" </dev/null 2>/dev/null | tr -d '\r'
  local code=${PIPESTATUS[0]}
  set -e
  echo "[exit code $code]"
}
winpath() { echo "Z:${1//\//\\}"; }

echo
echo "=== the context-menu extension: registration and its menu"
run $wine regsvr32 /s "$(winpath "$bin/Caskel64.dll")"
clsid='{C14F7681-33D8-11D3-A09B-00500402F30B}'
run $wine reg query "HKCR\\CLSID\\$clsid" /s
run $wine reg query 'HKCR\*\shellex\ContextMenuHandlers\Quillmark 5.7.5'
run $wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved' /v "$clsid"
# The settings name the suite's core, which encrypts: the full menu.
run $wine reg add 'HKCU\Software\Korvane\Quillmark60' /v pathSetupDll /d "$(winpath "$bin/zarn_viz64.dll")" /f \
  /reg:32
printf 'Пример для подписи.\n' >"$demo/sample.txt"
printf 'signed data\n' >"$demo/sample.txt.p7s"
run $wine "$bin/contextmenu_demo.exe" "$(winpath "$demo/sample.txt")" "$(winpath "$demo/sample.txt.p7s")"
ls "$pictures"/contextmenu_menu_*.png 2>/dev/null || true

echo
echo "=== the context-menu extension: the tablet dialog loads the key from a tablet put in late"
# A simulated reader and tablet; the key made on the tablet from scripted
# random input.
export ZARN_CARRIER_SIM=$(winpath "$demo/carriers")
script=""
for i in $(seq 0 79); do script+="key $((65 + i % 26)) $((1000 * i + 7 * i * i));"; done
export ZARN_RANDOM_SCRIPT="$script"
run $wine "$bin/contextmenu_tablet_demo.exe"
unset ZARN_CARRIER_SIM ZARN_RANDOM_SCRIPT
ls "$pictures"/contextmenu_tablet_demo.png 2>/dev/null || true

echo
echo "=== the settings program: the demo's settings and the administrators' control value"
mkdir -p "$demo/c/Quillmark" "$demo/c/Keys" "$demo/c/work"
# The key set, natively: A: is the prefix's removable drive, C: a folder.
(
  export ZARN_DRIVE_A="removable:$demo/drive-a" ZARN_DRIVE_C="$demo/c" ZARN_DRIVE_D="$native"
  export ZARN_REGISTRY_USER="$demo/user.reg" ZARN_REGISTRY_MACHINE="$demo/machine.reg" LC_ALL=C.UTF-8
  script=""
  for i in $(seq 0 79); do script+="key $((65 + i % 26)) $((1000 * i + 7 * i * i));"; done
  export ZARN_RANDOM_SCRIPT="$script"
  python3 scripts/make_demo_main_key.py "$demo/drive-a" >/dev/null
  "$native/zarn_make_demo_keys" 'A:\gk.db3' 'A:\uz.db3' 'A:\prnd.db3' 'C:\Quillmark\mask.key' 'A:\sign.key' \
    'C:\Keys\DEMO0001.key' DEMO0001 7 'C:\Quillmark\skl00001.001' 'C:\Quillmark\skl00002.001' >/dev/null
  cat >"$demo/machine.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Korvane\Quillmark50]
"dll_path"="D:\\zarn_viz64.dll"
"dev_sys"="a:\\sign.key"
"mask"="C:\\Quillmark\\mask.key"
"log_use"=dword:00000000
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
"cry_ext"=dword:00000001
"all_sign"=dword:00000000
"numof_sign"=dword:00000002
"check_signdat"=dword:00000001
"check_admin"=dword:00000001
"check_admin_use_tm"=dword:00000001
"publman"="C:\\Keys\\DEMO0001.key"
REG
  printf 'Документ для подписи.\n' >"$demo/c/work/sample.txt"
  echo "> quillmark /bs C:\Keys\*.key C:\Quillmark\sign.dat; quillmark /s C:\work\sample.txt"
  "$native/quillmark" /bs 'C:\Keys\*.key' 'C:\Quillmark\sign.dat' >/dev/null
  "$native/quillmark" /s 'C:\work\sample.txt' >/dev/null
  echo "[the base and the signature made]"
)
# Tollend's settings in the prefix: the suite's core from the build, the
# demo's key files, the demo key's one-record base as the administrators'.
base=$(winpath "$demo/c/Keys/DEMO0001.key")
setting() { $wine reg add 'HKCU\Software\Korvane\Quillmark60' /v "$1" /t "$2" /d "$3" /f /reg:32 >/dev/null 2>&1; }
setting pathSetupDll REG_SZ "$(winpath "$bin/zarn_adm.dll")"
setting fileName_gk.db3 REG_SZ 'a:\gk.db3'
setting fileName_uz.db3 REG_SZ 'a:\uz.db3'
setting intGkuzDevice REG_DWORD 0
setting fileLog REG_SZ 'C:\Quillmark\logfile.txt'
setting flagUseLog REG_DWORD 1
setting intSignSKeyDevice REG_DWORD 0
setting fileSignSKey REG_SZ 'a:\sign.key'
setting flagUseMaskSKey REG_DWORD 1
setting fileMaskSKey REG_SZ "$(winpath "$demo/c/Quillmark/mask.key")"
setting intNumofSignsToCheck REG_DWORD 2
setting flagCheckAdminPKBaseByControlValue REG_DWORD 1
setting intControlValueDevice REG_DWORD 1
setting flagCheckAllSigns REG_DWORD 0
setting fileAdminPKBase REG_SZ "$base"
setting flagCheckSignPKBasesByAdminPKBase REG_DWORD 1
setting strOperatorName REG_SZ 'Демонстрационный оператор'
setting fileCryptSKey REG_SZ "$(winpath "$demo/c/Quillmark/skl00001.001")"
setting flagAskAbonentEncryptNumber REG_DWORD 0
setting intDefaultAbonentCryptoNumber REG_DWORD 7
setting filePKeyShablon REG_SZ 'C:\Quillmark\shablon.rtf'
# The key-information slots: slot 1 the demo's base of signers' keys.
setting fileSignPKBase REG_SZ "$(winpath "$demo/c/Quillmark/sign.dat")"
for k in 2 3 4 5; do setting "fileSignPKBase$k" REG_SZ ''; done
rm -f "$demo/drive-a/hash.adm"
run timeout 180 $wine "$bin/settings_demo.exe" "$base"
echo "A:\hash.adm: $(od -An -tx1 -v "$demo/drive-a/hash.adm" | tr -d '\n')"
ls "$pictures"/tollend_demo_*.png 2>/dev/null || true
echo "> quillmark /p C:\work\sample.txt (the administrators' base checked against A:\hash.adm)"
set +e
ZARN_DRIVE_A="removable:$demo/drive-a" ZARN_DRIVE_C="$demo/c" ZARN_DRIVE_D="$native" \
  ZARN_REGISTRY_USER="$demo/user.reg" ZARN_REGISTRY_MACHINE="$demo/machine.reg" LC_ALL=C.UTF-8 \
  "$native/quillmark" /p 'C:\work\sample.txt' </dev/null
code=$?
set -e
echo
echo "[exit code $code]"

echo
echo "=== the property-sheet extension: registration and CheckSignFile on an unsigned file"
run $wine regsvr32 /s "$(winpath "$bin/Lumeron64.dll")"
clsid='{383E87E3-8751-4F2F-BC7D-74A2E2C9CB56}'
run $wine reg query "HKCR\\CLSID\\$clsid" /s
run $wine reg query 'HKCR\*\shellex\PropertySheetHandlers\Caskel.Properties'
# The installer's settings (the machine key, old names, the 32-bit view).
machine='HKLM\Software\Korvane\Quillmark50'
for name in operator sys_key sys_key2 sys_key3 sys_key4 sys_key5 publman; do
  $wine reg add "$machine" /v "$name" /d "$(winpath "$demo/$name.dat")" /f /reg:32 >/dev/null 2>&1
done
$wine reg add "$machine" /v dll_path /d "$(winpath "$bin/zarn_viz64.dll")" /f /reg:32 >/dev/null 2>&1
for name in check_signdat all_sign numof_sign log_use; do
  $wine reg add "$machine" /v "$name" /t REG_DWORD /d 0 /f /reg:32 >/dev/null 2>&1
done
printf 'Неподписанный документ.\n' >"$demo/document.txt"
export ZARN_MESSAGE_BOX_LOG="$(winpath "$demo/boxes.txt")"
run $wine rundll32 "$(winpath "$bin/Lumeron64.dll")",CheckSignFile "$(winpath "$demo/document.txt")"
echo "the box (caption, icon, text):"
tr '\t' '|' <"$demo/boxes.txt"
unset ZARN_MESSAGE_BOX_LOG

echo
echo "=== the property-sheet extension: the signatures tab of the signed sample"
# The demo's base of signers' keys as the first slot, no administrators'
# check: Wine's Properties of the sample signed above.
$wine reg add "$machine" /v sys_key /d "$(winpath "$demo/c/Quillmark/sign.dat")" /f /reg:32 >/dev/null 2>&1
run timeout 120 $wine "$bin/propsheet_demo.exe" "$(winpath "$demo/c/work/sample.txt")"
ls "$pictures"/propsheet_demo_tab.png 2>/dev/null || true
