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
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target zarn_caskel contextmenu_demo contextmenu_tablet_demo zarn_core zarn_rnglib >/dev/null
bin=$root/build/win64/bin
pictures=$root/build/test-artifacts
mkdir -p "$pictures"
echo "pictures: $pictures"

demo=$(mktemp -d "${TMPDIR:-/tmp}/zarn-windows-demo.XXXXXX")
echo "demo folder: $demo"
export WINEPREFIX="$demo/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
mkdir -p "$WINEPREFIX"
display=:$((400 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
wine=/usr/lib/wine/wine64
stop() {
  /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap stop EXIT
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
$wine wineboot -i </dev/null >/dev/null 2>&1
# Captions drawn without a window manager.
$wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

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
