#!/usr/bin/env bash
# A short run of every fuzz target built by the preset `fuzz`, as many side
# by side as there are cores; each target keeps its full 15 seconds. Any
# target that crashes, leaks or times out fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."
logs=build/test-logs
mkdir -p "$logs"
shopt -s nullglob
targets=(build/fuzz/fuzz/bin/fuzz_*)
((${#targets[@]})) || { echo "no fuzz targets in build/fuzz/fuzz/bin"; exit 1; }

smoke() {
  local target=$1 log=$logs/$(basename "$1").txt
  if "$target" -max_total_time=15 -rss_limit_mb=2048 >"$log" 2>&1; then
    echo "fuzz smoke: $(basename "$target") ok"
  else
    # One write per failure, so that parallel runs do not interleave it.
    printf 'fuzz target failed: %s (see %s)\n%s\n' "$target" "$log" "$(tail -n 30 "$log")"
    return 1
  fi
}

jobs=${FUZZ_JOBS:-$(nproc)}
status=0 running=0
for target in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  smoke "$target" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
