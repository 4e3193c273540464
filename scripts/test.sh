#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds linux-asan, win64
# and win32 (and the race tests under ThreadSanitizer), runs the native
# tests, the constant-time check under Valgrind, the race tests, the
# Windows tests under Wine and a short run of every fuzz target. Each
# stage's wall time is printed as it ends and tabled at the end (also in
# build/test-logs/stages.txt).
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/stage-timer.sh
source scripts/wine-session.sh

logs=build/test-logs
mkdir -p "$logs"
jobs=$(nproc)
status=0

# A failed build ends the run, with the table of what ran so far.
stop() { stage_table "$logs/stages.txt"; exit 1; }

stage "install packages" bash scripts/install-deps.sh || stop

# build <preset> [cmake --build arguments...]
build() {
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs" "$@"
}

stage "build linux-asan" build linux-asan || stop
stage "build win64" build win64 || stop
stage "build win32" build win32 || stop
# The constant-time check runs under Valgrind, which cannot run sanitized
# binaries: the plain native build, only that target.
stage "build linux (constant-time check)" build linux --target ec_constant_time_check || stop
stage "build linux-tsan (race tests)" build linux-tsan --target core_race_test contextmenu_race_test || stop
stage "build fuzz targets" build fuzz --target fuzz_targets || stop

# The export directories of the 32-bit DLLs (no Windows test runs them):
# every row of each library's table at its ordinal, nothing else.
check_win32_exports() {
  local rc=0
  python3 scripts/check_dll_exports.py build/win32/bin/zarn_adm.dll core/exports.txt 32 || rc=1
  python3 scripts/check_dll_exports.py build/win32/bin/Derkel.dll asn1/exports.txt 32 || rc=1
  python3 scripts/check_dll_exports.py build/win32/bin/Sigmora.dll cms/exports.txt 32 || rc=1
  python3 scripts/check_dll_exports.py build/win32/bin/Caskel.dll shell/contextmenu/win/exports.txt 32 || rc=1
  python3 scripts/check_dll_exports.py build/win32/bin/Lumeron.dll shell/propsheet/win/exports.txt 32 || rc=1
  return $rc
}
stage "export directories of the 32-bit libraries" check_win32_exports || status=1

# run_ctest <log name> <ctest arguments...>: ctest with its output kept.
run_ctest() {
  local log=$logs/$1.txt; shift
  ctest "$@" 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}

# list_tests <build tree>: every test program's tests listed side by side
# before ctest, which would list them one after another as it starts
# (scripts/list-tests.cmake).
list_tests() {
  find "$1" -name '*]_include.cmake' -print0 |
    xargs -0 -r -P "$jobs" -I{} cmake -DDISCOVERY={} -P scripts/list-tests.cmake
}

stage "listing the native test programs" list_tests build/linux-asan || status=1
stage "native tests (linux-asan)" run_ctest linux-asan --preset linux-asan -j "$jobs" || status=1
stage "constant-time check (linux, label ct)" run_ctest linux-ct --preset linux -L ct || status=1
stage "race tests (linux-tsan)" run_ctest linux-tsan --preset linux-tsan -j "$jobs" || status=1

wine_tests() {
  export WINEPREFIX="$PWD/build/win64/wineprefix"
  wine_start "$PWD/$logs" || return 1
  local rc=0
  stage "listing the Windows test programs" list_tests build/win64 || rc=1
  run_ctest win64 --preset win64 -j "$jobs" || rc=1
  wine_stop
  if [ -s "$WINESERVER_LOG" ]; then
    echo "the Wine server's log ($WINESERVER_LOG):"
    tail -n 20 "$WINESERVER_LOG"
  fi
  return $rc
}
stage "Windows tests under Wine (win64)" wine_tests || status=1

stage "fuzz smoke (every target, 15 s each)" scripts/fuzz-smoke.sh || status=1

passed=0 failed=0
for log in "$logs"/linux-asan.txt "$logs"/linux-ct.txt "$logs"/linux-tsan.txt "$logs"/win64.txt; do
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  [ -n "$line" ] || { status=1; continue; }
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)) failed=$((failed + bad))
done
stage_table "$logs/stages.txt"
echo "summary: $passed passed, $failed failed"
exit $status
