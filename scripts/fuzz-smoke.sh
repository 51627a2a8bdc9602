#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_comma_helpers
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in comma_helpers; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    "build/fuzz/bin/fuzz_$target" -runs="${FUZZ_RUNS:-200000}" -max_len=4096 \
        "$work/$target" 2>&1 | tail -n 2
done
