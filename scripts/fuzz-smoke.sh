#!/usr/bin/env bash
# Builds the fuzz targets (one per folder of fuzz/corpus) and runs each briefly on a copy
# of its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
targets=()
for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    "build/fuzz/bin/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=4096 \
        "$work/$target" 2>&1 | tail -n 2
done
