#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each (default 1200) on its corpus in
# fuzz/corpus/<target>/, which grows with what the run finds, and prints per target
# "target: N runs, N crashes" with the runs per second.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-1200}"
source scripts/fuzz-build.sh
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
summary=()
status=0
for target in "${targets[@]}"; do
    crashes=0
    dictionary=()
    [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
    # Crash reproducers go to the log folder, never into the corpus.
    "build/fuzz/bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        "${dictionary[@]}" -artifact_prefix="$logs/$target-" "fuzz/corpus/$target" \
        >"$logs/$target.log" 2>&1 ||
        crashes=1
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$target.log" | tail -n 1)
    per_second=$(( ${runs:-0} / (seconds > 0 ? seconds : 1) ))
    if ((crashes)); then
        status=1
        tail -n 30 "$logs/$target.log"
    fi
    summary+=("$target: ${runs:-0} runs, $crashes crashes (about $per_second runs/s)")
done
printf '%s\n' "${summary[@]}"
exit "$status"
