#!/usr/bin/env bash
# Gives the Wine prefix a removable drive A:, where the console tool's tests
# put their key files: a folder beside the prefix, linked from dosdevices,
# of the type "floppy". The type is read when the server starts, so a prefix
# that did not have it yet gets its server restarted. Needs WINEPREFIX and a
# running server (restarted with its output to $WINESERVER_LOG, if set).
# Windows drawn without a window manager get their captions
# (the dialogs' pictures in the tests) only when Wine does not leave them to
# one.
set -euo pipefail
wine64=$(dirname "$0")/wine64.sh
prefix=${WINEPREFIX:?}
folder=$(dirname "$prefix")/drive-a
mkdir -p "$folder" "$prefix/dosdevices"
ln -sfn "$folder" "$prefix/dosdevices/a:"
key='HKLM\Software\Wine\Drives'
if ! "$wine64" reg query "$key" /v a: </dev/null 2>/dev/null | grep -qi floppy; then
  "$wine64" reg add "$key" /v a: /t REG_SZ /d floppy /f </dev/null >/dev/null 2>&1
  /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w </dev/null >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -p </dev/null >>"${WINESERVER_LOG:-/dev/null}" 2>&1
  "$wine64" wineboot -i </dev/null >/dev/null 2>&1
fi
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
