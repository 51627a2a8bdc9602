#!/usr/bin/env bash
# Builds the fuzz targets (one per folder of fuzz/corpus) and runs each briefly on a copy
# of its corpus, with fuzz/TARGET.dict as its dictionary where there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz-build.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    dictionary=()
    [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
    "build/fuzz/bin/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=4096 \
        "${dictionary[@]}" "$work/$target" 2>&1 | tail -n 2
done
