#!/usr/bin/env bash
# A short run of every fuzz target built by the preset `fuzz`.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
shopt -s nullglob
for target in build/fuzz/fuzz/bin/fuzz_*; do
  echo "=== fuzz smoke: $(basename "$target")"
  log=build/test-logs/$(basename "$target").txt
  "$target" -max_total_time=15 -rss_limit_mb=2048 >"$log" 2>&1 || { echo "fuzz target failed: $target (see $log)"; tail -n 30 "$log"; status=1; }
done
exit $status
