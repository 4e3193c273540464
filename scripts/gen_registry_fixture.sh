#!/usr/bin/env bash
# Regenerates platform/tests/data/wine_regedit_export.reg: the registry test
# writes its reference key through the registry API under Wine, and Wine's
# own regedit exports it. The native test then parses that export.
# Usage: scripts/gen_registry_fixture.sh [win64 build dir]   (default build/win64)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/win64}
out=platform/tests/data/wine_regedit_export.reg
root=$PWD
export WINEPREFIX="$(cd "$build" && pwd)/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
"$root/scripts/wine64.sh" wineboot -i </dev/null >/dev/null 2>&1 || true
(cd "$build/bin" && "$root/scripts/wine64.sh" registry_test.exe \
  --gtest_filter='RegistryWindows.WritesReferenceKey*' </dev/null)
mkdir -p "$(dirname "$out")"
# regedit wants a Windows path: Z: is the Unix root in every Wine prefix.
"$root/scripts/wine64.sh" regedit /E "Z:$(pwd | tr / '\\')\\${out//\//\\}" \
  'HKEY_CURRENT_USER\Software\ZarnTest\Reference' </dev/null
/usr/lib/wine/wineserver -w </dev/null >/dev/null 2>&1 || true
echo "wrote $out ($(stat -c %s "$out") bytes)"
