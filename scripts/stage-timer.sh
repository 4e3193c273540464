# Sourced by scripts/test.sh: runs each stage under a wall clock, prints its
# time as it ends and, at the end, a table of all stages (also written to
# the given file) so that every run shows where its time goes.
stage_names=()
stage_seconds=()
stage_results=()
stage_clock_start=$(date +%s)

# stage <name> <command...>: runs the command, records its time and result,
# returns its exit status.
stage() {
  local name=$1; shift
  echo "=== $name"
  local start=$SECONDS rc=0
  "$@" || rc=$?
  local took=$((SECONDS - start))
  stage_names+=("$name") stage_seconds+=("$took") stage_results+=("$rc")
  printf -- '--- %s: %dm%02ds%s\n' "$name" $((took / 60)) $((took % 60)) \
    "$([ "$rc" = 0 ] || echo " (failed, exit $rc)")"
  return "$rc"
}

# stage_table <file>: prints the table and writes it to the file.
stage_table() {
  local file=$1 i total=$(($(date +%s) - stage_clock_start))
  {
    echo "stage times ($(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')):"
    for i in "${!stage_names[@]}"; do
      printf '  %-48s %3dm%02ds  %s\n' "${stage_names[$i]}" \
        $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60)) \
        "$([ "${stage_results[$i]}" = 0 ] && echo ok || echo "failed")"
    done
    printf '  %-48s %3dm%02ds\n' "total" $((total / 60)) $((total % 60))
  } | tee "$file"
}
