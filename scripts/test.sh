#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds linux-asan, win64
# and win32 (and the race tests under ThreadSanitizer), runs the native
# tests, the constant-time check under Valgrind, the race tests and the
# Windows tests under Wine.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
for preset in linux-asan win64 win32; do
  echo "=== build $preset"
  cmake --preset "$preset" >/dev/null || exit 1
  cmake --build --preset "$preset" -j "$jobs" || exit 1
done

# The export directories of the 32-bit DLLs (no Windows test runs them):
# every row of each library's table at its ordinal, nothing else.
echo "=== export directories of the 32-bit libraries"
export_status=0
python3 scripts/check_dll_exports.py build/win32/bin/zarn_adm.dll core/exports.txt 32 || export_status=1
python3 scripts/check_dll_exports.py build/win32/bin/Derkel.dll asn1/exports.txt 32 || export_status=1
python3 scripts/check_dll_exports.py build/win32/bin/Sigmora.dll cms/exports.txt 32 || export_status=1

# The constant-time check runs under Valgrind, which cannot run sanitized
# binaries: the plain native build, only that target.
echo "=== build linux (constant-time check)"
cmake --preset linux >/dev/null || exit 1
cmake --build --preset linux -j "$jobs" --target ec_constant_time_check || exit 1

echo "=== build the race tests under ThreadSanitizer"
cmake --preset linux-tsan >/dev/null || exit 1
cmake --build --preset linux-tsan -j "$jobs" --target core_race_test || exit 1

echo "=== build fuzz targets"
cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j "$jobs" --target fuzz_targets || exit 1

logs=build/test-logs
mkdir -p "$logs"
status=$export_status

echo "=== native tests (linux-asan)"
ctest --preset linux-asan -j "$jobs" 2>&1 | tee "$logs/linux-asan.txt"
[ "${PIPESTATUS[0]}" = 0 ] || status=1

echo "=== constant-time check (linux, label ct)"
ctest --preset linux -L ct 2>&1 | tee "$logs/linux-ct.txt"
[ "${PIPESTATUS[0]}" = 0 ] || status=1

echo "=== race tests (linux-tsan)"
ctest --preset linux-tsan -j "$jobs" 2>&1 | tee "$logs/linux-tsan.txt"
[ "${PIPESTATUS[0]}" = 0 ] || status=1

echo "=== Windows tests under Wine (win64)"
export WINEPREFIX="$PWD/build/win64/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
# Windows that tests must show go to a private X server.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
# A running server spares every test process the wait for one to exit; a
# service that inherited ctest's pipe could hang it, hence the redirections.
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
# A removable A: for the console tool's key files.
bash scripts/wine-drive-a.sh
# A few Wine tests that start helper processes or race a file system
# under heavy parallel load have failed once and passed when run again;
# each failure gets one more try here, and the run's log keeps both.
ctest --preset win64 -j "$jobs" --repeat until-pass:2 2>&1 | tee "$logs/win64.txt"
[ "${PIPESTATUS[0]}" = 0 ] || status=1
/usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1
kill "$xvfb_pid" 2>/dev/null
unset DISPLAY

scripts/fuzz-smoke.sh || status=1

passed=0 failed=0
for log in "$logs"/linux-asan.txt "$logs"/linux-ct.txt "$logs"/linux-tsan.txt "$logs"/win64.txt; do
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  [ -n "$line" ] || { status=1; continue; }
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)) failed=$((failed + bad))
done
echo "summary: $passed passed, $failed failed"
exit $status
