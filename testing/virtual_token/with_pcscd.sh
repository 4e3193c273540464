#!/usr/bin/env bash
# Runs a command (the native PC/SC test) with a pcscd of its own whose two
# vpcd readers are named "amicon lower case" (listed first) and
# "AMICON Virtual Token"; the command starts the virtual token itself and
# finds the readers' vpcd ports in ZARN_VPCD_LOWER_PORT and ZARN_VPCD_PORT.
#
# pcscd 1.9.9 always serves /run/pcscd/pcscd.comm, so the wrapper runs in a
# mount namespace of its own with a private tmpfs there (and, where it can,
# a network namespace of its own for vpcd's TCP ports); a pcscd of the
# system, running or not, is left alone. Exit 77 (skipped) only when pcscd
# cannot be started here.
set -u

skip() {
  echo "SKIPPED: $*"
  exit 77
}

[ $# -ge 1 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }
vpcd_driver=/usr/lib/pcsc/drivers/serial/libifdvpcd.so
command -v pcscd >/dev/null 2>&1 || skip "pcscd is not installed (scripts/install-deps.sh installs pcscd and vsmartcard-vpcd)"
[ -e "$vpcd_driver" ] || skip "vpcd's driver $vpcd_driver is missing (package vsmartcard-vpcd)"

if [ -z "${ZARN_PCSCD_PRIVATE:-}" ]; then
  # Once, outside: choose the namespaces and run this script again inside them.
  if command -v unshare >/dev/null 2>&1; then
    if command -v ip >/dev/null 2>&1 && unshare -m -n --propagation private true 2>/dev/null; then
      exec env ZARN_PCSCD_PRIVATE=net unshare -m -n --propagation private bash "$0" "$@"
    elif unshare -m --propagation private true 2>/dev/null; then
      exec env ZARN_PCSCD_PRIVATE=mount unshare -m --propagation private bash "$0" "$@"
    fi
  fi
  ZARN_PCSCD_PRIVATE=none
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-pcscd.XXXXXX") || skip "no temporary folder"
pcscd_pid=""
cleanup() {
  if [ -n "$pcscd_pid" ] && kill -0 "$pcscd_pid" 2>/dev/null; then
    kill -TERM "$pcscd_pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$pcscd_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pcscd_pid" 2>/dev/null
    wait "$pcscd_pid" 2>/dev/null
  fi
  [ "$ZARN_PCSCD_PRIVATE" = none ] || umount /run/pcscd 2>/dev/null
  # ZARN_PCSCD_LOG names a file that keeps pcscd's log for a look afterwards.
  [ -z "${ZARN_PCSCD_LOG:-}" ] || cp "$work/pcscd.log" "$ZARN_PCSCD_LOG" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

case "$ZARN_PCSCD_PRIVATE" in
  net)
    ip link set lo up || skip "cannot bring the private loopback up"
    port=35963        # vpcd's own default (0x8C7B)
    lower_port=35973
    ;;
  *)
    # Shared network: ports of our own choosing (each vpcd reader takes
    # two: its slots' ports N and N+1).
    port=$((20000 + (RANDOM % 2000) * 10))
    lower_port=$((port + 4))
    ;;
esac

if [ "$ZARN_PCSCD_PRIVATE" = none ]; then
  # No private mount: only when no other pcscd holds the socket.
  if [ -S /run/pcscd/pcscd.comm ] && pgrep -x pcscd >/dev/null 2>&1; then
    skip "pcscd cannot start: no private namespace here and a pcscd already serves /run/pcscd"
  fi
  mkdir -p /run/pcscd 2>/dev/null || skip "pcscd cannot start: /run/pcscd cannot be made"
else
  mkdir -p /run/pcscd && mount -t tmpfs -o mode=0755 zarn-pcscd /run/pcscd ||
    skip "pcscd cannot start: no private /run/pcscd"
fi

mkdir -p "$work/reader.conf.d"
# vpcd keeps its slots in static state indexed by slot, not by reader: two
# readers on one copy of the driver share it. The second reader gets a
# copy of its own, which the loader maps apart.
cp "$vpcd_driver" "$work/libifdvpcd-lower.so" || skip "cannot copy vpcd's driver"
cat >"$work/reader.conf.d/zarn-vpcd" <<EOF
# Written by $0: two vpcd readers, the lower-case one first.
FRIENDLYNAME "amicon lower case"
DEVICENAME   /dev/null:$lower_port
LIBPATH      $work/libifdvpcd-lower.so
CHANNELID    $lower_port

FRIENDLYNAME "AMICON Virtual Token"
DEVICENAME   /dev/null:$port
LIBPATH      $vpcd_driver
CHANNELID    $port
EOF

pcscd --foreground --debug --config "$work/reader.conf.d" >"$work/pcscd.log" 2>&1 </dev/null &
pcscd_pid=$!
for _ in $(seq 1 100); do
  [ -S /run/pcscd/pcscd.comm ] && grep -q "Waiting for virtual ICC on port $port" "$work/pcscd.log" && break
  kill -0 "$pcscd_pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$pcscd_pid" 2>/dev/null || [ ! -S /run/pcscd/pcscd.comm ]; then
  tail -n 20 "$work/pcscd.log"
  skip "pcscd cannot start (namespaces: $ZARN_PCSCD_PRIVATE)"
fi
echo "pcscd $pcscd_pid runs (namespaces: $ZARN_PCSCD_PRIVATE); vpcd readers on ports $lower_port and $port"

export ZARN_VPCD_PORT=$port ZARN_VPCD_LOWER_PORT=$lower_port
unset ZARN_CARRIER_SIM
timeout --kill-after=10 200 "$@" &
test_pid=$!
wait "$test_pid"
status=$?
if [ "$status" != 0 ]; then
  echo "--- pcscd log (last 40 lines)"
  tail -n 40 "$work/pcscd.log"
fi
exit "$status"
