# Sourced by the scripts that run Windows programs under Wine (the test
# command and the demos): the one way they start and stop Wine for the
# prefix in WINEPREFIX. Programs are then started with scripts/wine64.sh.
wine_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# wine_start <folder>: a private X server (DISPLAY), the prefix's Wine
# server, the prefix booted and given its removable drive A:. The folder
# (absolute) receives the display's number and the Wine server's own
# output (wineserver.txt): a process the server ends for a protocol error
# exits with status 1 and says nothing itself.
wine_start() {
  local folder=$1 waited=0
  export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  mkdir -p "$folder" "${WINEPREFIX:?}"
  # The X server takes a free display itself and names it once it accepts
  # connections: a number drawn here could be another run's on this
  # machine, and a program started before the server listens has no display.
  local display_file=$folder/xvfb-display.txt
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" </dev/null >/dev/null 2>&1 &
  wine_xvfb_pid=$!
  until [ -s "$display_file" ]; do
    if ! kill -0 "$wine_xvfb_pid" 2>/dev/null || ((waited++ >= 300)); then
      echo "Xvfb did not start"; return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(cat "$display_file")"
  # A running server spares every program the wait for one to exit; a
  # service that inherited a caller's pipe could hang it, hence the
  # redirections.
  export WINESERVER_LOG=$folder/wineserver.txt
  : >"$WINESERVER_LOG"
  /usr/lib/wine/wineserver -p </dev/null >>"$WINESERVER_LOG" 2>&1
  "$wine_scripts/wine64.sh" wineboot -i </dev/null >/dev/null 2>&1
  bash "$wine_scripts/wine-drive-a.sh"
}

# wine_stop: ends the prefix's server and the X server that wine_start
# started.
wine_stop() {
  /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1
  [ -z "${wine_xvfb_pid:-}" ] || kill "$wine_xvfb_pid" 2>/dev/null
  wine_xvfb_pid=
  unset DISPLAY
  return 0
}
