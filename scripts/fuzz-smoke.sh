#!/usr/bin/env bash
# A short run of every fuzz target built in build/fuzz (none yet is fine).
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
shopt -s nullglob
for target in build/fuzz/bin/fuzz_*; do
  echo "=== fuzz smoke: $(basename "$target")"
  "$target" -max_total_time=20 -rss_limit_mb=2048 >/dev/null 2>&1 || { echo "fuzz target failed: $target"; status=1; }
done
exit $status
