#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_comma_helpers fuzz_calibration_table fuzz_table_builder \
    fuzz_seqcmd_parsers
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in comma_helpers calibration_table table_builder seqcmd_parsers; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    "build/fuzz/bin/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=4096 \
        "$work/$target" 2>&1 | tail -n 2
done
